#include "desk/Fdlgconfig.h"

#include <cstdlib>

#include "comm/Portadapter.h"
#include "comm/Portmap.h"
#include "core/Operations.h"

namespace {

const char* const BaudRates[] = {"1200", "2400", "9600", "14400", "19200", "38400", "57600", "115200"};
const char* const Parities[] = {"N(one)", "E(ven)"};

// A text read as an integer as a whole (optional sign and blanks around
// it); def when it does not read.
int32_t IntegerOf(const std::string& text, int32_t def) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return def;
  size_t end = text.find_last_not_of(" \t") + 1;
  const std::string digits = text.substr(begin, end - begin);
  char* stop = nullptr;
  const long long value = std::strtoll(digits.c_str(), &stop, 10);
  if (digits.empty() || *stop != '\0' || value < INT32_MIN || value > INT32_MAX) return def;
  return static_cast<int32_t>(value);
}

}  // namespace

TDlgConfig::TDlgConfig(TDlgConfigData& record) : Data(record) {}

std::string TDlgConfig::Entry(const std::vector<std::string>& items, int index) {
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : std::string();
}

void TDlgConfig::SetItems(const std::string& control, std::vector<std::string>& record,
                          const std::vector<std::string>& items) {
  record = items;
  Side->SetItems(control, items);
}

void TDlgConfig::SetItemIndex(const std::string& control, int& record, int index) {
  // An index outside the list selects nothing, as a combo box does.
  const int count = control == "cbMode"       ? static_cast<int>(cbModeItems.size())
                    : control == "cbPort"     ? static_cast<int>(cbPortItems.size())
                    : control == "cbBaudRate" ? static_cast<int>(cbBaudRateItems.size())
                                              : static_cast<int>(cbParityItems.size());
  record = index >= 0 && index < count ? index : -1;
  Side->SetItemIndex(control, record);
}

void TDlgConfig::FormCreate(TWidgetSide& side) {
  Side = &side;
  Data.Applied = false;
  cbBackupChecked = Data.Backup;
  Side->SetItemIndex("cbBackup", cbBackupChecked ? 1 : 0);

  SetItems("cbMode", cbModeItems, std::vector<std::string>(std::begin(ConnectionNames), std::end(ConnectionNames)));
  SetItemIndex("cbMode", cbModeIndex, Data.Settings.Connection <= 1 ? Data.Settings.Connection : -1);
  Side->SetEnabled("cbMode", true);
  if (!FillPortList(Data.Settings.Connection)) {
    SetItemIndex("cbMode", cbModeIndex, 0);
    Side->SetEnabled("cbMode", false);
  }

  if (Data.ParitySelectable) {
    SetItems("cbParity", cbParityItems, std::vector<std::string>(std::begin(Parities), std::end(Parities)));
    SetItemIndex("cbParity", cbParityIndex, Data.Parity == 'N' ? 0 : Data.Parity == 'E' ? 1 : -1);
    Side->SetVisible("cbParity", true);
    Side->SetVisible("lParity", true);
    if (!Data.BaudSelectable) {
      // Parity takes the place of the hidden baud rate.
      Side->MoveToLeftOf("cbParity", "cbBaudRate");
      Side->MoveToLeftOf("lParity", "lBaudrate");
    }
  } else {
    Side->SetVisible("cbParity", false);
    Side->SetVisible("lParity", false);
  }

  if (Data.BaudSelectable) {
    int selected = -1;
    std::vector<std::string> rates;
    for (const char* rate : BaudRates) {
      // A rate set in the INI file that the list does not offer (4800,
      // 230400) is listed in its place and stays in force unless another
      // is chosen.
      if (selected < 0 && Data.Baud > 0 && Data.Baud < IntegerOf(rate, 0)) {
        rates.push_back(std::to_string(Data.Baud));
        selected = static_cast<int>(rates.size()) - 1;
      }
      rates.push_back(rate);
      if (selected < 0 && IntegerOf(rate, 0) == Data.Baud) selected = static_cast<int>(rates.size()) - 1;
    }
    if (selected < 0 && Data.Baud > 0) {
      rates.push_back(std::to_string(Data.Baud));
      selected = static_cast<int>(rates.size()) - 1;
    }
    SetItems("cbBaudRate", cbBaudRateItems, rates);
    SetItemIndex("cbBaudRate", cbBaudRateIndex, selected);
    Side->SetVisible("cbBaudRate", true);
    Side->SetVisible("lBaudrate", true);
  } else {
    Side->SetVisible("cbBaudRate", false);
    Side->SetVisible("lBaudrate", false);
  }

  // Whose line the rate and parity are: each operation has its own.
  const bool line = Data.BaudSelectable || Data.ParitySelectable;
  Side->SetVisible("lLineOf", line && !Data.OperationName.empty());
  if (line && !Data.OperationName.empty()) Side->SetText("lLineOf", "for " + Data.OperationName);
}

bool TDlgConfig::FillPortList(int mode) {
  std::vector<std::string> items;
  std::vector<std::string> hints;
  bool found = false;
  int selected = -1;  // the configured port's entry
  const int32_t configured = Data.Settings.Port;
  for (int n = 1; n <= 256; ++n) {
    if (n == 6) continue;
    if (ComPortOpens(n) || n == configured) {
      found = true;
      items.push_back(ComName(n));
      // Which adapter this is: the entry's text stays "COM%d" for BOkClick.
      hints.push_back(PortAdapterText(DescribePortAdapter(ComDevicePath(n))));
      if (n == configured) selected = static_cast<int>(items.size()) - 1;
    }
  }
  if (!found) {
    items.push_back("None");
    hints.push_back("");
  }
  if (configured == 0) selected = 0;
  if (mode == 0) {
    items = {"None"};
    hints = {""};
    selected = 0;
  }
  SetItems("cbPort", cbPortItems, items);
  cbPortHints = hints;
  Side->SetItemHints("cbPort", hints);
  SetItemIndex("cbPort", cbPortIndex, selected);
  Side->SetEnabled("cbPort", mode != 0);
  // The box itself tells which adapter the selected port is.
  Side->SetHint("cbPort", Entry(cbPortHints, cbPortIndex));
  return found;
}

void TDlgConfig::cbModeChange(int index) {
  cbModeIndex = index;
  if (Side) FillPortList(index);
}

void TDlgConfig::cbPortChange(int index) {
  cbPortIndex = index;
  if (Side) Side->SetHint("cbPort", Entry(cbPortHints, index));
}

void TDlgConfig::cbBaudRateChange(int index) { cbBaudRateIndex = index; }

void TDlgConfig::cbParityChange(int index) { cbParityIndex = index; }

void TDlgConfig::BOkClick() {
  Data.Applied = true;
  Data.ModeName = Entry(cbModeItems, cbModeIndex);
  Data.ModeIndex = 0;
  for (uint8_t i = 0; i < 2; ++i)
    if (Data.ModeName == ConnectionNames[i]) Data.ModeIndex = i;
  // The port number from the fourth character of the entry ("COM7").
  const std::string port = Entry(cbPortItems, cbPortIndex);
  Data.Port = IntegerOf(port.size() > 3 ? port.substr(3) : std::string(), 0);
  Data.Baud = IntegerOf(Entry(cbBaudRateItems, cbBaudRateIndex), 1200);
  // Without a choice (a letter the list cannot show, such as 'O', or none)
  // the letter in force stays.
  const std::string parity = Entry(cbParityItems, cbParityIndex);
  if (!parity.empty()) Data.Parity = parity[0];
  Data.Backup = cbBackupChecked;
}

void TDlgConfig::cbBackupChange(int checked) { cbBackupChecked = checked == 1; }

void TDlgConfig::BCancelClick() { Data.Applied = false; }
