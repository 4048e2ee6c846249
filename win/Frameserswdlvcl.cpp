/*
 * Builds the download view's controls at their design places, and each control's event calls the
 * matching handler of the view it keeps by reference. The progress bar starts hidden, and
 * bDownload starts hidden and disabled. FitToFrame stretches only the memo, the grid and the bar
 * to the frame's size; the other controls stay where they were put.
 */
#include "win/Frameserswdlvcl.h"

#include "desk/Frameserswdl.h"

namespace {
// The progress bar's place: below the state row, above the memo.
constexpr int ProgressLeft = 64;
constexpr int ProgressTop = 162;
constexpr int ProgressHeight = 19;
}  // namespace

TFrSerSwDlVCL::TFrSerSwDlVCL(HWND parent, TFrSerSwDl& view)
    : TViewPanel(parent, DesignWidth, DesignHeight), View(view) {
  TControls& c = Controls();
  c.Label("lConnection", "Connection type:", 16, 12);
  c.ComboBox("cbConnectionType", 104, 8, 257, [this](int index) { View.cbConnectionTypeChange(index); });
  c.Label("lOperation", "Operation:", 16, 44);
  c.ComboBox("cbOperation", 104, 40, 257, [this](int index) { View.cbOperationChange(index); });
  c.Label("LPort", "Port:", 16, 76);
  c.ReadOnlyEdit("EPort", 64, 72, 65);
  c.Label("Label1", "File:", 16, 108);
  c.ReadOnlyEdit("eFileName", 64, 104, 369);
  c.Button("bOpen", "Open", 456, 104, 129, 25, [this] { View.bOpenClick(); });
  c.Label("LState", "State:", 16, 140);
  c.ReadOnlyEdit("eState", 64, 136, 289);
  c.Button("bDownload", "Download", 456, 136, 129, 25, [this] { View.bDownloadClick(); });
  // Hidden and disabled at design.
  c.SetVisible("bDownload", false);
  c.SetEnabled("bDownload", false);
  c.Label("lLength", "Length:", 600, 84);
  c.ReadOnlyEdit("eLength", 600, 104, 57);
  c.ReadOnlyEdit("eAddr", 600, 136, 57);
  c.Label("lUnit", "Unit:", 672, 116);
  c.ReadOnlyEdit("EUnit", 672, 136, 129);
  // The bar ends 16 pixels from the right edge: at the design width, 1024 - 64 - 16 = 944.
  AddBar("pbProgress", ProgressLeft, ProgressTop, DesignWidth - ProgressLeft - 16, ProgressHeight);
  c.SetVisible("pbProgress", false);
  AddMemo("mHexFile", 16, 184, 337, 489);
  AddGrid("sgBinData", 376, 184, 632, 489);
}

void TFrSerSwDlVCL::FitToFrame(int width, int height) {
  TControls& c = Controls();
  const RECT memo = c.DesignBounds("mHexFile");
  const int memoWidth = memo.right - memo.left;
  // The memo keeps its top and reaches 16 pixels above the frame's bottom: for a height of 690,
  // 690 - 184 - 16 = 490.
  c.SetBounds("mHexFile", -1, -1, -1, height - memo.top - 16);
  const RECT grid = c.DesignBounds("sgBinData");
  // The grid starts 32 pixels right of the memo's left and ends 16 from the frame's right. For a
  // width of 1024 that gives left 369 and width 1024 - 337 - 48 = 639.
  c.SetBounds("sgBinData", memoWidth + 32, -1, width - memoWidth - 48, height - grid.top - 16);
  c.SetBounds("pbProgress", -1, -1, width - ProgressLeft - 16, -1);
}
