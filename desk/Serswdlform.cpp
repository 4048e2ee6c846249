// The download and parameter view's form.
#include "comm/K7310map.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "desk/Form.h"
#include "desk/Frameserswdl.h"

namespace {
std::vector<std::string> OperationNames() {
  std::vector<std::string> names;
  TModel::ListOperations(names);
  return names;
}

// The units the download names: its processors.
std::vector<std::string> UnitNames() {
  std::vector<std::string> names;
  for (const K7310Processor& processor : K7310Processors) names.emplace_back(processor.Name);
  return names;
}
}  // namespace

TForm SerSwDlForm(TFrSerSwDl& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrSerSwDl";
  form.Width = 1024;
  form.Height = 690;
  form.Controls = {
      Label("lConnection", "Connection type:", 16, 12),
      // The two combo boxes start after the wider label of their column,
      // and show every entry in full.
      ShowingInFull(ComboBox("cbConnectionType", 104, 8, 257,
                             [&view](int index) { view.cbConnectionTypeChange(index); }, {.After = "lConnection"}),
                    {std::begin(ConnectionNames), std::end(ConnectionNames)}),
      Label("lOperation", "Operation:", 16, 44),
      ShowingInFull(ComboBox("cbOperation", 104, 40, 257, [&view](int index) { view.cbOperationChange(index); },
                             {.After = "lConnection"}),
                    OperationNames()),
      // The loaded image's checksums (core/Imagechecksum.h), for comparing
      // with what the maker of the firmware gives. Far enough right that the
      // operation's box, widened for its longest entry in any font, stays
      // clear of them.
      Label("lCrc32", "CRC-32:", 416, 12),
      ReadOnlyEdit("eCrc32", 480, 8, 129, 0, {.After = "lSha256"}),
      Label("lSha256", "SHA-256:", 416, 44),
      ReadOnlyEdit("eSha256", 480, 40, 528, ShowsTextStart, {.After = "lSha256"}),
      Label("LPort", "Port:", 16, 76),
      ReadOnlyEdit("EPort", 64, 72, 65),
      // The line's rate and parity, as Settings sets them.
      Label("lLine", "", 140, 76),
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
      ShowingInFull(ReadOnlyEdit("EUnit", 672, 136, 129), UnitNames()),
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
