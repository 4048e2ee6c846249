// The settings dialog "Configuration": connection mode and port, and the baud
// rate and parity of the operation in force (any with a serial line; the
// rate is otherwise set in the INI file alone). Values go in and out
// through a TDlgConfigData record; nothing changes before "&Apply". Its
// controls are those of its form (desk/Configform.cpp); the combo boxes'
// handlers get the entry the user chose (the logic records its own choices),
// and the dialog closes after BOkClick and BCancelClick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/Commconfig.h"
#include "desk/Form.h"
#include "desk/Widgetside.h"

struct TDlgConfigData {
  explicit TDlgConfigData(const CmConfig& config) : Settings(config) {}

  bool Applied = false;         // out: left with "&Apply"
  const CmConfig& Settings;     // in: configured connection and port
  std::string ModeName;         // out
  uint8_t ModeIndex = 0;        // out: 0 "None", 1 "Serial"
  int32_t Port = 0;             // out: 0 for "None"
  bool ParitySelectable = false;  // in: the operation has a serial line
  char Parity = 'N';            // in/out
  bool BaudSelectable = false;  // in: the operation has a serial line
  int32_t Baud = 1200;          // in/out
  std::string OperationName;    // in: whose line the rate and parity are
  bool Backup = false;          // in/out: a K7310 download backs the device up first
};

class TDlgConfig {
 public:
  explicit TDlgConfig(TDlgConfigData& record);

  // Fills the controls from the record; the widget side calls it once its
  // controls exist, before the dialog shows.
  void FormCreate(TWidgetSide& side);

  void cbModeChange(int index);
  void cbPortChange(int index);
  void cbBaudRateChange(int index);
  void cbParityChange(int index);
  void cbBackupChange(int checked);
  void BOkClick();
  void BCancelClick();

  // The entries and the selected ones, as the logic last set them or the
  // user chose them.
  const std::vector<std::string>& PortItems() const { return cbPortItems; }
  int PortIndex() const { return cbPortIndex; }

 private:
  // Lists the ports that open and the configured one (never COM6); true when
  // any was found.
  bool FillPortList(int mode);
  void SetItems(const std::string& control, std::vector<std::string>& record, const std::vector<std::string>& items);
  void SetItemIndex(const std::string& control, int& record, int index);
  static std::string Entry(const std::vector<std::string>& items, int index);

  TDlgConfigData& Data;
  TWidgetSide* Side = nullptr;
  std::vector<std::string> cbModeItems, cbPortItems, cbBaudRateItems, cbParityItems;
  // Each port entry's tooltip: which adapter it is.
  std::vector<std::string> cbPortHints;
  int cbModeIndex = -1, cbPortIndex = -1, cbBaudRateIndex = -1, cbParityIndex = -1;
  bool cbBackupChecked = false;
};

// The dialog's controls, their handlers bound to dialog (desk/Configform.cpp).
TForm ConfigForm(TDlgConfig& dialog);
