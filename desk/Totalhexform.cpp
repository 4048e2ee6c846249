// The total hex file tool's form.
#include "desk/Form.h"
#include "desk/Frametooltotalhex.h"

// Builds the table that a widget side turns into the tool's controls; every handler captures view
// by reference, so view must outlive each control built from this form.
TForm TotalHexForm(TFrToolTotalHex& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrToolTotalHex";
  // Design size in pixels; the grid's ToRight and ToBottom anchors and the memo's GivesWay let the
  // layout follow a frame of another size.
  form.Width = 1024;
  form.Height = 698;
  // Each Load button sits on its file edit's row, its top 2 pixels above the edit's (30 against
  // 32), and the grid's 17 columns are the address column plus one per byte of a 16-byte hex row.
  form.Controls = {
      Label("Label1", "Main file:", 16, 36),
      Label("Label2", "Display:", 16, 68),
      Label("Label3", "LC comm.:", 16, 100),
      Label("Label5", "Ethernet.:", 16, 132),
      Label("Label4", "Length:", 568, 12),
      ReadOnlyEdit("eMainFile", 96, 32, 369),
      ReadOnlyEdit("eDisplayFile", 96, 64, 369),
      ReadOnlyEdit("eLcCommFile", 96, 96, 369),
      ReadOnlyEdit("eEthernetFile", 96, 128, 369),
      Button("bLoadMain", "Load", {480, 30, 75, 25}, [&view] { view.bLoadMainClick(); }),
      Button("bLoadDisp", "Load", {480, 62, 75, 25}, [&view] { view.bLoadDispClick(); }),
      Button("bLoadLcComm", "Load", {480, 94, 75, 25}, [&view] { view.bLoadLcCommClick(); }),
      Button("bLoadEthernet", "Load", {480, 126, 75, 25}, [&view] { view.bLoadEthernetClick(); }),
      ReadOnlyEdit("eMainLength", 568, 32, 57),
      ReadOnlyEdit("eDisplayLength", 568, 64, 57),
      ReadOnlyEdit("eLcCommLength", 568, 96, 57),
      ReadOnlyEdit("eEthernetLength", 568, 128, 57),
      Button("BCombine", "Combine", {96, 166, 75, 25}, [&view] { view.BCombineClick(); }),
      Button("BSave", "Save", {184, 166, 75, 25}, [&view] { view.BSaveClick(); }),
      RadioGroup("rgDisplay", "Display", {664, 6, 185, 187},
                 {"Main", "Display", "Loadcell communication", "Ethernet", "Total"},
                 [&view](int index) { view.rgDisplayClick(index); }),
      // The memo keeps its design size (giving way only to a frame too
      // small for it); the grid takes the rest of the frame.
      Memo("mHexFile", {16, 208, 337, 465}, {.GivesWay = true}),
      Grid("sgBinData", {376, 208, 632, 465}, 17, {.ToRight = true, .ToBottom = true, .Beside = "mHexFile"}),
  };
  return form;
}
