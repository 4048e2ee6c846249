// The download and parameter view's form.
#include "desk/Form.h"
#include "desk/Frameserswdl.h"

TForm SerSwDlForm(TFrSerSwDl& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrSerSwDl";
  form.Width = 1024;
  form.Height = 690;
  form.Controls = {
      Label("lConnection", "Connection type:", 16, 12),
      ComboBox("cbConnectionType", 104, 8, 257, [&view](int index) { view.cbConnectionTypeChange(index); }),
      Label("lOperation", "Operation:", 16, 44),
      ComboBox("cbOperation", 104, 40, 257, [&view](int index) { view.cbOperationChange(index); }),
      // The loaded image's checksums (core/Imagechecksum.h), for comparing
      // with what the maker of the firmware gives.
      Label("lCrc32", "CRC-32:", 392, 12),
      ReadOnlyEdit("eCrc32", 456, 8, 129),
      Label("lSha256", "SHA-256:", 392, 44),
      ReadOnlyEdit("eSha256", 456, 40, 552, ShowsTextStart),
      Label("LPort", "Port:", 16, 76),
      ReadOnlyEdit("EPort", 64, 72, 65),
      Label("Label1", "File:", 16, 108),
      ReadOnlyEdit("eFileName", 64, 104, 369),
      Button("bOpen", "Open", {456, 104, 129, 25}, [&view] { view.bOpenClick(); }),
      Label("LState", "State:", 16, 140),
      ReadOnlyEdit("eState", 64, 136, 289, ShowsTextStart),
      Button("bDownload", "Download", {456, 136, 129, 25}, [&view] { view.bDownloadClick(); },
             HiddenAtDesign | DisabledAtDesign),
      Label("lLength", "Length:", 600, 84),
      ReadOnlyEdit("eLength", 600, 104, 57),
      ReadOnlyEdit("eAddr", 600, 136, 57),
      Label("lUnit", "Unit:", 672, 116),
      ReadOnlyEdit("EUnit", 672, 136, 129),
      // The operation's files loaded last, the newest first: one pick loads
      // one again as Open does.
      Label("lRecent", "Recent files:", 712, 84),
      ComboBox("cbRecent", 712, 104, 296, [&view](int index) { view.cbRecentChange(index); }),
      // Below the state row, across the frame: the part, the whole run and
      // the time left, or how the run ended and what to do.
      ProgressBar("pbProgress", {64, 162, 944, 19}, {.ToRight = true}, HiddenAtDesign),
      Memo("mHexFile", {16, 184, 337, 489}, {.ToBottom = true}),
      Grid("sgBinData", {376, 184, 632, 489}, 17, {.ToRight = true, .ToBottom = true, .Beside = "mHexFile"}),
  };
  form.Drop = [&view](const std::string& file) { view.FileDropped(file); };
  return form;
}
