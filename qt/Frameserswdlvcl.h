// The download and parameter view's widgets; their events go to the view's
// handlers (desk/Frameserswdl.h).
#pragma once

#include <QWidget>

#include "qt/Qtwidgetside.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TFrSerSwDl;
class TMemo;
class TStringGrid;

class TFrSerSwDlVCL : public QWidget, public TQtWidgetSide {
 public:
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 690;

  TFrSerSwDlVCL(TFrSerSwDl& view, QWidget* parent);

  QLabel* lConnection;
  QComboBox* cbConnectionType;
  QLabel* lOperation;
  QComboBox* cbOperation;
  QLabel* LPort;
  QLineEdit* EPort;
  QLabel* Label1;
  QLineEdit* eFileName;
  QPushButton* bOpen;
  QLabel* LState;
  QLineEdit* eState;
  QPushButton* bDownload;
  QLabel* lLength;
  QLineEdit* eLength;
  QLineEdit* eAddr;
  QLabel* lUnit;
  QLineEdit* EUnit;
  // The share of the running transfer done; hidden while idle.
  QProgressBar* pbProgress;
  TMemo* mHexFile;
  TStringGrid* sgBinData;

  // Memo height and grid geometry follow the frame's size.
  void FitToFrame();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
