// A dialog built from its form (the settings dialog): the form's caption and
// client size (within the screen's work area) with a fixed border without
// system buttons, centred on the screen; its closing buttons close it once
// their handlers ran. Qt draws it in the desktop's font, not the form's.
#pragma once

#include <QDialog>

#include "desk/Form.h"
#include "qt/Qtwidgetside.h"

class TQtFormDialog : public QDialog, public TQtWidgetSide {
 public:
  TQtFormDialog(QWidget* owner, const TForm& form);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The form's size and the least its controls need, for placing it again
  // once its frame is known.
  QSize Design;
  QSize Least;
  bool Shown = false;
};
