/*
 * Builds the download view's controls at fixed design positions on a frame of DesignWidth by
 * DesignHeight and sends button clicks and combo-box choices to the TFrSerSwDl passed in. The
 * lambdas hold that view by reference. The progress bar, memo and grid are made by hand rather
 * than through the Layout helpers. FitToFrame stretches them to the frame's current size and runs
 * at the end of construction and again on every resize.
 */
#include "qt/Frameserswdlvcl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "desk/Frameserswdl.h"
#include "qt/Layout.h"
#include "qt/Memo.h"
#include "qt/Stringgrid.h"

namespace {
// The progress bar's place: below the state row, above the memo.
constexpr int ProgressLeft = 64;
constexpr int ProgressTop = 162;
constexpr int ProgressHeight = 19;
}  // namespace

TFrSerSwDlVCL::TFrSerSwDlVCL(TFrSerSwDl& view, QWidget* parent)
    : QWidget(parent), TQtWidgetSide(*static_cast<QWidget*>(this)) {
  setObjectName("FrSerSwDl");
  MakeViewSurface(this);
  resize(DesignWidth, DesignHeight);

  lConnection = MakeLabel(this, "lConnection", "Connection type:", 16, 12);
  cbConnectionType = MakeComboBox(this, "cbConnectionType", 104, 8, 257);
  lOperation = MakeLabel(this, "lOperation", "Operation:", 16, 44);
  cbOperation = MakeComboBox(this, "cbOperation", 104, 40, 257);
  LPort = MakeLabel(this, "LPort", "Port:", 16, 76);
  EPort = MakeReadOnlyEdit(this, "EPort", 64, 72, 65);
  Label1 = MakeLabel(this, "Label1", "File:", 16, 108);
  eFileName = MakeReadOnlyEdit(this, "eFileName", 64, 104, 369);
  bOpen = MakeButton(this, "bOpen", "Open", 456, 104, 129, 25);
  LState = MakeLabel(this, "LState", "State:", 16, 140);
  eState = MakeReadOnlyEdit(this, "eState", 64, 136, 289);
  ShowTextStart(eState);
  bDownload = MakeButton(this, "bDownload", "Download", 456, 136, 129, 25);
  // Starts hidden and disabled, so bDownloadClick cannot be reached until other code shows and
  // enables the button.
  bDownload->setVisible(false);
  bDownload->setEnabled(false);
  lLength = MakeLabel(this, "lLength", "Length:", 600, 84);
  eLength = MakeReadOnlyEdit(this, "eLength", 600, 104, 57);
  eAddr = MakeReadOnlyEdit(this, "eAddr", 600, 136, 57);
  lUnit = MakeLabel(this, "lUnit", "Unit:", 672, 116);
  EUnit = MakeReadOnlyEdit(this, "EUnit", 672, 136, 129);

  // Below the state row, across the frame: the bar's text names the part,
  // the whole run and the time left, or how the run ended and what to do.
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName("pbProgress");
  // The width is derived from the frame and leaves 16 pixels to the right edge: at the design
  // width of 1024 it is 1024 - 64 - 16 = 944.
  pbProgress->setGeometry(ProgressLeft, ProgressTop, DesignWidth - ProgressLeft - 16, ProgressHeight);
  pbProgress->setTextVisible(true);
  pbProgress->setAlignment(Qt::AlignCenter);
  pbProgress->setVisible(false);

  mHexFile = new TMemo(this);
  mHexFile->setObjectName("mHexFile");
  mHexFile->setGeometry(16, 184, 337, 489);
  sgBinData = new TStringGrid(this);
  sgBinData->setObjectName("sgBinData");
  sgBinData->setGeometry(376, 184, 632, 489);
  sgBinData->SetColCount(17);

  connect(bOpen, &QPushButton::clicked, this, [&view] { view.bOpenClick(); });
  connect(bDownload, &QPushButton::clicked, this, [&view] { view.bDownloadClick(); });
  // QComboBox::activated fires only for a user's choice, not for an index set from code, so
  // setting the index programmatically does not call the handler back.
  connect(cbConnectionType, &QComboBox::activated, this, [&view](int index) { view.cbConnectionTypeChange(index); });
  connect(cbOperation, &QComboBox::activated, this, [&view](int index) { view.cbOperationChange(index); });
  // Sizes the memo, grid and bar to the frame at once, so they fit before any resize event
  // arrives.
  FitToFrame();
}

void TFrSerSwDlVCL::FitToFrame() {
  const int w = width();
  const int h = height();
  // The memo keeps its width and top and grows down to 16 pixels above the bottom: at the design
  // height of 690 this is 690 - 184 - 16 = 490.
  mHexFile->resize(mHexFile->width(), h - mHexFile->y() - 16);
  // The grid's left and width come from the memo's width: at 1024 wide this gives x = 337 + 32 =
  // 369 and width 1024 - 337 - 48 = 639, ending 16 pixels from the right edge.
  sgBinData->setGeometry(mHexFile->width() + 32, sgBinData->y(), w - mHexFile->width() - 48,
                         h - sgBinData->y() - 16);
  // Only the bar's width follows the frame; its top and height stay at their design values.
  pbProgress->resize(w - ProgressLeft - 16, ProgressHeight);
}

void TFrSerSwDlVCL::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitToFrame();
}
