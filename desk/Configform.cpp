// The settings dialog's form.
#include "desk/Fdlgconfig.h"
#include "desk/Form.h"

TForm ConfigForm(TDlgConfig& dialog) {
  using namespace FormRow;
  TForm form;
  form.Name = "DlgConfig";
  form.Caption = "Configuration";
  form.Width = 862;
  form.Height = 606;
  form.FontName = "MS Sans Serif";
  form.FontPoints = 8;
  // In the tab order: BOk, BCancel, then the combo boxes. Each combo box
  // starts after its label (for a column, the column's widest).
  form.Controls = {
      Button("BOk", "&Apply", {336, 568, 75, 25}, [&dialog] { dialog.BOkClick(); }, DefaultButton | ClosesDialog),
      Button("BCancel", "&Cancel", {488, 568, 75, 25}, [&dialog] { dialog.BCancelClick(); },
             ClosesDialog | CancelButton),
      Label("LMode", "Mode:", 32, 16),
      ComboBox("cbMode", 72, 12, 144, [&dialog](int index) { dialog.cbModeChange(index); }, {.After = "LMode"}),
      Label("LPort", "Port:", 32, 48),
      ComboBox("cbPort", 72, 44, 81, [&dialog](int index) { dialog.cbPortChange(index); }, {.After = "LMode"}),
      Label("lBaudrate", "Baudrate:", 224, 48),
      ComboBox("cbBaudRate", 280, 44, 81, [&dialog](int index) { dialog.cbBaudRateChange(index); },
               {.After = "lBaudrate"}),
      Label("lParity", "Parity:", 408, 48),
      ComboBox("cbParity", 448, 44, 81, [&dialog](int index) { dialog.cbParityChange(index); }, {.After = "lParity"}),
      // Below the rate and parity: whose they are.
      Label("lLineOf", "", 224, 72),
      // Off unless chosen: a backup at a slow rate takes hours.
      CheckBox("cbBackup", "Back up the device before each download", {32, 104, 400, 17},
               [&dialog](int checked) { dialog.cbBackupChange(checked); }),
  };
  return form;
}
