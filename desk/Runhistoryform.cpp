// The run history's form.
#include "desk/Form.h"
#include "desk/Framerunhistory.h"

TForm RunHistoryForm(TFrRunHistory& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrRunHistory";
  form.Width = 1024;
  form.Height = 690;
  form.Controls = {
      Label("lOutcome", "Outcome:", 16, 12),
      ComboBox("cbOutcome", 104, 8, 257, [&view](int index) { view.cbOutcomeChange(index); }),
      Button("bClose", "Close", {456, 6, 129, 25}, [&view] { view.bCloseClick(); }),
      // How many runs are shown, of how many, and from which file.
      Label("lRuns", "", 16, 44),
      Grid("sgRuns", {16, 72, 992, 602}, static_cast<int>(TFrRunHistory::Columns().size()),
           {.ToRight = true, .ToBottom = true}),
  };
  return form;
}
