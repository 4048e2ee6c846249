// The device check's form.
#include "desk/Form.h"
#include "desk/Framedevice.h"

TForm DeviceCheckForm(TFrDevice& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrDevice";
  form.Width = 1024;
  form.Height = 690;
  form.Controls = {
      // The port and the lines, as the download view shows them: the
      // firmware's (identify, back up, verify) and the parameters' (compare).
      Label("LPort", "Port:", 16, 12),
      ReadOnlyEdit("EPort", 64, 8, 65),
      Label("lLine", "", 140, 12),
      Label("lParLine", "", 416, 12),
      Label("lDevice", "Device:", 16, 44),
      ReadOnlyEdit("eDevice", 64, 40, 129),
      Button("bIdentify", "Identify", {16, 72, 129, 25}, [&view] { view.bIdentifyClick(); }),
      Button("bBackUp", "Back up", {160, 72, 129, 25}, [&view] { view.bBackUpClick(); }),
      Button("bVerify", "Verify", {304, 72, 129, 25}, [&view] { view.bVerifyClick(); }),
      Button("bCompare", "Compare", {448, 72, 129, 25}, [&view] { view.bCompareClick(); }),
      Button("bStop", "Stop", {592, 72, 129, 25}, [&view] { view.bStopClick(); }, DisabledAtDesign),
      Button("bClose", "Close", {879, 72, 129, 25}, [&view] { view.bCloseClick(); }),
      Label("lFile", "File:", 16, 108),
      ReadOnlyEdit("eFile", 64, 104, 657, ShowsTextStart),
      Label("LState", "State:", 16, 140),
      ReadOnlyEdit("eState", 64, 136, 657, ShowsTextStart),
      // The whole run, or how it ended and what to do.
      ProgressBar("pbProgress", {64, 162, 944, 19}, {.ToRight = true}, HiddenAtDesign),
      // What the last check found, in one line, then in the table.
      Label("lResult", "", 16, 192),
      Grid("sgResults", {16, 212, 992, 462}, 5, {.ToRight = true, .ToBottom = true}),
  };
  return form;
}
