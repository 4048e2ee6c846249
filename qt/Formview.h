// A view's widget side on Qt: a frame built from the view's form, filling the
// main window's client area; the controls that follow the frame's size are
// placed anew whenever it changes. A form with a drop handler takes files
// dropped from the desktop's file manager anywhere on the frame (its controls
// pass a drop they do not take on to it) and hands the first to the handler.
#pragma once

#include <QWidget>

#include "desk/Form.h"
#include "qt/Qtwidgetside.h"

class TQtFormView : public QWidget, public TQtWidgetSide {
 public:
  TQtFormView(const TForm& form, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TForm Design;
};
