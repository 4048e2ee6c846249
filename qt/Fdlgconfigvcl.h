// The settings dialog's widgets; their events go to the dialog's logic
// (desk/Fdlgconfig.h), which fills them when the dialog is made.
#pragma once

#include <QDialog>

#include "qt/Qtwidgetside.h"

class QComboBox;
class QLabel;
class QPushButton;
class TDlgConfig;

class TDlgConfigVCL : public QDialog, public TQtWidgetSide {
 public:
  TDlgConfigVCL(QWidget* owner, TDlgConfig& dialog);

  QLabel* LMode;
  QComboBox* cbMode;
  QLabel* LPort;
  QComboBox* cbPort;
  QLabel* lBaudrate;
  QComboBox* cbBaudRate;
  QLabel* lParity;
  QComboBox* cbParity;
  QPushButton* BOk;
  QPushButton* BCancel;
};
