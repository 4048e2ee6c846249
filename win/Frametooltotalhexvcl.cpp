/*
 * Builds the total hex tool's controls at their design places: four file rows, each with a name, a
 * Load button and a length, then Combine, Save, a display radio group, a memo and a grid. Every
 * event calls the matching handler of the view kept by reference. FitToFrame moves and resizes
 * only the grid.
 */
#include "win/Frametooltotalhexvcl.h"

#include "desk/Frametooltotalhex.h"

TFrToolTotalHexVCL::TFrToolTotalHexVCL(HWND parent, TFrToolTotalHex& view)
    : TViewPanel(parent, DesignWidth, DesignHeight), View(view) {
  TControls& c = Controls();
  c.Label("Label1", "Main file:", 16, 36);
  c.Label("Label2", "Display:", 16, 68);
  c.Label("Label3", "LC comm.:", 16, 100);
  c.Label("Label5", "Ethernet.:", 16, 132);
  c.Label("Label4", "Length:", 568, 12);
  c.ReadOnlyEdit("eMainFile", 96, 32, 369);
  c.ReadOnlyEdit("eDisplayFile", 96, 64, 369);
  c.ReadOnlyEdit("eLcCommFile", 96, 96, 369);
  c.ReadOnlyEdit("eEthernetFile", 96, 128, 369);
  c.Button("bLoadMain", "Load", 480, 30, 75, 25, [this] { View.bLoadMainClick(); });
  c.Button("bLoadDisp", "Load", 480, 62, 75, 25, [this] { View.bLoadDispClick(); });
  c.Button("bLoadLcComm", "Load", 480, 94, 75, 25, [this] { View.bLoadLcCommClick(); });
  c.Button("bLoadEthernet", "Load", 480, 126, 75, 25, [this] { View.bLoadEthernetClick(); });
  c.ReadOnlyEdit("eMainLength", 568, 32, 57);
  c.ReadOnlyEdit("eDisplayLength", 568, 64, 57);
  c.ReadOnlyEdit("eLcCommLength", 568, 96, 57);
  c.ReadOnlyEdit("eEthernetLength", 568, 128, 57);
  c.Button("BCombine", "Combine", 96, 166, 75, 25, [this] { View.BCombineClick(); });
  c.Button("BSave", "Save", 184, 166, 75, 25, [this] { View.BSaveClick(); });
  // The index passed to rgDisplayClick is the position in the items set next.
  c.RadioGroup("rgDisplay", "Display", 664, 6, 185, 187, [this](int index) { View.rgDisplayClick(index); });
  // Items in index order, 0 to 4, Main through Total.
  c.SetItems("rgDisplay", {"Main", "Display", "Loadcell communication", "Ethernet", "Total"});
  AddMemo("mHexFile", 16, 208, 337, 465);
  AddGrid("sgBinData", 376, 208, 632, 465);
}

void TFrToolTotalHexVCL::FitToFrame(int width, int height) {
  TControls& c = Controls();
  const RECT memo = c.DesignBounds("mHexFile");
  const int memoWidth = memo.right - memo.left;
  const RECT grid = c.DesignBounds("sgBinData");
  // The grid starts 32 pixels right of the memo's design width, ends 16 from the frame's right and
  // reaches 16 above its bottom. For 1024 x 698 that is left 369, width 1024 - 337 - 48 = 639 and
  // height 698 - 208 - 16 = 474.
  c.SetBounds("sgBinData", memoWidth + 32, -1, width - memoWidth - 48, height - grid.top - 16);
}
