// A view's widget side on Qt: a frame built from the view's form, filling the
// main window's client area; the controls that follow the frame's size are
// placed anew whenever it changes.
#pragma once

#include <QWidget>

#include "desk/Form.h"
#include "qt/Qtwidgetside.h"

class TQtFormView : public QWidget, public TQtWidgetSide {
 public:
  TQtFormView(const TForm& form, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TForm Design;
};
