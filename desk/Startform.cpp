// The start view's form: the connection type and nothing else.
#include "desk/Form.h"
#include "desk/Framestart.h"

TForm StartForm(TFrStart& view) {
  using namespace FormRow;
  TForm form;
  form.Name = "FrStart";
  form.Width = 892;
  form.Height = 646;
  form.Controls = {
      Label("lConnection", "Connection type:", 16, 12),
      ComboBox("cbConnectionType", 104, 8, 145, [&view](int index) { view.cbConnectionTypeChange(index); },
               {.After = "lConnection"}),
  };
  return form;
}
