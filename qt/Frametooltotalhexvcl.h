// The total hex file tool's widgets; their events go to the tool's handlers
// (desk/Frametooltotalhex.h).
#pragma once

#include <QWidget>

#include "qt/Qtwidgetside.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFrToolTotalHex;
class TMemo;
class TRadioGroup;
class TStringGrid;

class TFrToolTotalHexVCL : public QWidget, public TQtWidgetSide {
 public:
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 698;

  TFrToolTotalHexVCL(TFrToolTotalHex& view, QWidget* parent);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label5;
  QLabel* Label4;
  QLineEdit* eMainFile;
  QLineEdit* eDisplayFile;
  QLineEdit* eLcCommFile;
  QLineEdit* eEthernetFile;
  QPushButton* bLoadMain;
  QPushButton* bLoadDisp;
  QPushButton* bLoadLcComm;
  QPushButton* bLoadEthernet;
  QLineEdit* eMainLength;
  QLineEdit* eDisplayLength;
  QLineEdit* eLcCommLength;
  QLineEdit* eEthernetLength;
  QPushButton* BCombine;
  QPushButton* BSave;
  TRadioGroup* rgDisplay;
  TMemo* mHexFile;
  TStringGrid* sgBinData;

  // The grid follows the frame's size; the memo keeps its design size.
  void FitToFrame();

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
