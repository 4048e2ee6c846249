/*
 * Builds the total hex tool's controls at fixed design positions. These are four rows of file
 * name, Load button and length, then Combine and Save buttons, a radio group titled Display, and a
 * memo beside a grid below them. Each button's click and the radio group's click go to the
 * TFrToolTotalHex given, which the lambdas hold by reference. Only the grid follows the frame's
 * size; the memo keeps its design geometry. FitToFrame runs at the end of construction and on each
 * resize.
 */
#include "qt/Frametooltotalhexvcl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desk/Frametooltotalhex.h"
#include "qt/Layout.h"
#include "qt/Memo.h"
#include "qt/Radiogroup.h"
#include "qt/Stringgrid.h"

TFrToolTotalHexVCL::TFrToolTotalHexVCL(TFrToolTotalHex& view, QWidget* parent)
    : QWidget(parent), TQtWidgetSide(*static_cast<QWidget*>(this)) {
  setObjectName("FrToolTotalHex");
  MakeViewSurface(this);
  resize(DesignWidth, DesignHeight);

  Label1 = MakeLabel(this, "Label1", "Main file:", 16, 36);
  Label2 = MakeLabel(this, "Label2", "Display:", 16, 68);
  Label3 = MakeLabel(this, "Label3", "LC comm.:", 16, 100);
  Label5 = MakeLabel(this, "Label5", "Ethernet.:", 16, 132);
  Label4 = MakeLabel(this, "Label4", "Length:", 568, 12);
  eMainFile = MakeReadOnlyEdit(this, "eMainFile", 96, 32, 369);
  eDisplayFile = MakeReadOnlyEdit(this, "eDisplayFile", 96, 64, 369);
  eLcCommFile = MakeReadOnlyEdit(this, "eLcCommFile", 96, 96, 369);
  eEthernetFile = MakeReadOnlyEdit(this, "eEthernetFile", 96, 128, 369);
  bLoadMain = MakeButton(this, "bLoadMain", "Load", 480, 30, 75, 25);
  bLoadDisp = MakeButton(this, "bLoadDisp", "Load", 480, 62, 75, 25);
  bLoadLcComm = MakeButton(this, "bLoadLcComm", "Load", 480, 94, 75, 25);
  bLoadEthernet = MakeButton(this, "bLoadEthernet", "Load", 480, 126, 75, 25);
  eMainLength = MakeReadOnlyEdit(this, "eMainLength", 568, 32, 57);
  eDisplayLength = MakeReadOnlyEdit(this, "eDisplayLength", 568, 64, 57);
  eLcCommLength = MakeReadOnlyEdit(this, "eLcCommLength", 568, 96, 57);
  eEthernetLength = MakeReadOnlyEdit(this, "eEthernetLength", 568, 128, 57);
  BCombine = MakeButton(this, "BCombine", "Combine", 96, 166, 75, 25);
  BSave = MakeButton(this, "BSave", "Save", 184, 166, 75, 25);

  // The items are listed in this order, and the index passed to rgDisplayClick is read from this
  // group, so the handler's index follows this order.
  rgDisplay = new TRadioGroup("Display", {"Main", "Display", "Loadcell communication", "Ethernet", "Total"}, this);
  rgDisplay->setObjectName("rgDisplay");
  rgDisplay->setGeometry(664, 6, 185, 187);

  mHexFile = new TMemo(this);
  mHexFile->setObjectName("mHexFile");
  mHexFile->setGeometry(16, 208, 337, 465);
  sgBinData = new TStringGrid(this);
  sgBinData->setObjectName("sgBinData");
  sgBinData->setGeometry(376, 208, 632, 465);
  sgBinData->SetColCount(17);

  connect(bLoadMain, &QPushButton::clicked, this, [&view] { view.bLoadMainClick(); });
  connect(bLoadDisp, &QPushButton::clicked, this, [&view] { view.bLoadDispClick(); });
  connect(bLoadLcComm, &QPushButton::clicked, this, [&view] { view.bLoadLcCommClick(); });
  connect(bLoadEthernet, &QPushButton::clicked, this, [&view] { view.bLoadEthernetClick(); });
  connect(BCombine, &QPushButton::clicked, this, [&view] { view.BCombineClick(); });
  connect(BSave, &QPushButton::clicked, this, [&view] { view.BSaveClick(); });
  // Captures this so that ItemIndex is read when the click happens, not when the handler is set,
  // and then passed to the view.
  rgDisplay->OnClick = [this, &view] { view.rgDisplayClick(rgDisplay->ItemIndex()); };
  // Applies the grid's frame-relative geometry at once, before any resize event.
  FitToFrame();
}

void TFrToolTotalHexVCL::FitToFrame() {
  // The grid sits 32 pixels right of the memo's width and stops 16 pixels short of the right and
  // bottom edges. At the design size of 1024 by 698 this gives x = 337 + 32 = 369, width 1024 -
  // 337 - 48 = 639 and height 698 - 208 - 16 = 474.
  sgBinData->setGeometry(mHexFile->width() + 32, sgBinData->y(), width() - mHexFile->width() - 48,
                         height() - sgBinData->y() - 16);
}

void TFrToolTotalHexVCL::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitToFrame();
}
