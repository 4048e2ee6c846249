// The settings dialog's logic: what it shows for the record it is given, and
// the record BOkClick hands back, from the entries chosen.
#include <memory>
#include <string>
#include <vector>

#include "desk/Fdlgconfig.h"
#include "tests/desk/Deskfixture.h"

// Each test starts from a configuration with connection 1 and port 200 on a started desk, then
// builds its own record and dialog from that configuration.
class DlgConfigTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    // Connection 1 is the second mode entry, Serial, which the first test expects selected once
    // the form is created.
    Config.Connection = 1;
    Config.Port = 200;
    Start("[CONFIG]\r\nCONNECTION=None\r\n");  // for COM200's mapping
  }
  // The dialog's widget side, made from its form, and its FormCreate.
  TRecordingSide& Create(TDlgConfig& dialog) {
    // Assigning Made destroys any earlier side, so a reference returned by a previous Create
    // dangles after a second call. One call per test keeps it valid until the fixture ends.
    Made = std::make_unique<TRecordingSide>(ConfigForm(dialog));
    dialog.FormCreate(*Made);
    return *Made;
  }
  CmConfig Config;
  std::unique_ptr<TRecordingSide> Made;
};

TEST_F(DlgConfigTest, TheConfiguredPortIsSelectedAndTheRecordComesFromTheEntriesChosen) {
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  // Set beforehand so the check below proves FormCreate clears the flag, rather than finding it
  // false by default.
  record.Applied = true;
  TRecordingSide& Shown = Create(dialog);
  EXPECT_FALSE(record.Applied) << "nothing applied before Apply";
  EXPECT_EQ(Shown["cbMode"].Items, (std::vector<std::string>{"None", "Serial"}));
  EXPECT_EQ(Shown["cbMode"].ItemIndex, 1);
  EXPECT_TRUE(Shown["cbMode"].Enabled);
  const std::vector<std::string>& ports = Shown["cbPort"].Items;
  EXPECT_EQ(std::count(ports.begin(), ports.end(), "COM6"), 0) << "never COM6";
  ASSERT_GE(Shown["cbPort"].ItemIndex, 0);
  EXPECT_EQ(ports[Shown["cbPort"].ItemIndex], "COM200");
  ASSERT_EQ(Shown["cbPort"].ItemHints.size(), ports.size());
  // rfind from position 0 matches only at the start, so this is a prefix test: the hint begins
  // with the pseudo-terminal's path and may go on after it.
  EXPECT_EQ(Shown["cbPort"].Hint.rfind(Pty.SlavePath(), 0), 0u) << "the box names the selected port's device";
  EXPECT_TRUE(Shown["cbPort"].Enabled);
  EXPECT_FALSE(Shown["cbBaudRate"].Visible);
  EXPECT_FALSE(Shown["cbParity"].Visible);

  // The user picks another entry: the port from its fourth character on.
  const int first = 0;
  // Choosing entry 0 must move the box's hint to that entry's own hint, the one listed for it in
  // ItemHints.
  dialog.cbPortChange(first);
  EXPECT_EQ(Shown["cbPort"].Hint, Shown["cbPort"].ItemHints[first]);
  dialog.BOkClick();
  EXPECT_TRUE(record.Applied);
  EXPECT_EQ(record.ModeName, "Serial");
  EXPECT_EQ(record.ModeIndex, 1);
  // The record's port is the entry's number after its three letters, e.g. COM1 gives 1, even
  // though the configuration held 200.
  EXPECT_EQ(record.Port, std::stoi(ports[first].substr(3)));
}

// Mode None collapses the port list to one disabled entry. On OK it reports port 0, whatever port
// the configuration held.
TEST_F(DlgConfigTest, ModeNoneListsNoPortAndGivesPortZero) {
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  TRecordingSide& Shown = Create(dialog);
  dialog.cbModeChange(0);
  EXPECT_EQ(Shown["cbPort"].Items, std::vector<std::string>{"None"});
  EXPECT_FALSE(Shown["cbPort"].Enabled);
  dialog.BOkClick();
  EXPECT_EQ(record.ModeIndex, 0);
  EXPECT_EQ(record.Port, 0);
  dialog.cbModeChange(1);
  EXPECT_TRUE(Shown["cbPort"].Enabled) << "back to Serial lists the ports again";
}

// The rates offered when the rate in force is one of them. The cases below expect a missing rate
// inserted by value.
const std::vector<std::string> Rates{"1200", "2400", "9600", "14400", "19200", "38400", "57600", "115200"};

struct LineCase {
  bool Baud;
  bool Parity;
  char ParityIn;
  int32_t BaudIn;
  int BaudIndex;    // selected at start
  int ParityIndex;  // selected at start
  std::vector<std::string> BaudItems = Rates;
  int32_t BaudOut = 0;  // Apply without a choice; 0: BaudIn
};

// Inherits the dialog fixture, so every parameter case starts from the same configuration and
// started desk.
class LineSettingTest : public DlgConfigTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingTest, BaudRateAndParityShowWhereSelectableWithTheValueInForce) {
  const LineCase& c = GetParam();
  TDlgConfigData record(Config);
  record.BaudSelectable = c.Baud;
  record.ParitySelectable = c.Parity;
  record.Baud = c.BaudIn;
  record.Parity = c.ParityIn;
  // The operation name reappears in the line label's text after the word for.
  record.OperationName = "Software Download - K7310";
  TDlgConfig dialog(record);
  TRecordingSide& Shown = Create(dialog);
  EXPECT_EQ(Shown["cbBaudRate"].Visible, c.Baud);
  EXPECT_EQ(Shown["lBaudrate"].Visible, c.Baud);
  EXPECT_EQ(Shown["cbParity"].Visible, c.Parity);
  EXPECT_EQ(Shown["lParity"].Visible, c.Parity);
  EXPECT_EQ(Shown["lLineOf"].Visible, c.Baud || c.Parity) << "whose line it is";
  if (c.Baud || c.Parity) {
    EXPECT_EQ(Shown["lLineOf"].Text, "for Software Download - K7310");
  }
  if (c.Baud) {
    EXPECT_EQ(Shown["cbBaudRate"].Items, c.BaudItems);
    EXPECT_EQ(Shown["cbBaudRate"].ItemIndex, c.BaudIndex);
  }
  if (c.Parity) {
    EXPECT_EQ(Shown["cbParity"].Items, (std::vector<std::string>{"N(one)", "E(ven)"}));
    // Parity N selects index 0 and E selects index 1. A letter the list cannot show selects
    // nothing (-1).
    EXPECT_EQ(Shown["cbParity"].ItemIndex, c.ParityIndex);
    // Parity takes the place of a hidden baud rate.
    EXPECT_EQ(Shown["cbParity"].LeftOf, c.Baud ? "" : "cbBaudRate");
    EXPECT_EQ(Shown["lParity"].LeftOf, c.Baud ? "" : "lBaudrate");
  }
  dialog.BOkClick();
  // Without a choice the values in force stay: a rate the list does not
  // offer is listed in its place (so Apply keeps it), a parity letter the
  // list cannot show stays; only a rate that is no rate gives 1200.
  EXPECT_EQ(record.Baud, c.BaudOut ? c.BaudOut : c.BaudIn);
  EXPECT_EQ(record.Parity, c.ParityIn);
}

// Traced: 57600 is Rates[6]. 4800 is absent, so it goes in at index 2 between 2400 and 9600.
// 230400 goes last, at index 8. Rate 0 selects nothing, and Apply gives 1200. Parity O selects
// nothing and stays O. Hidden boxes expect -1.
INSTANTIATE_TEST_SUITE_P(
    Records, LineSettingTest,
    ::testing::Values(LineCase{true, true, 'E', 57600, 6, 1},
                      LineCase{true, true, 'N', 4800, 2, 0,
                               {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}},
                      LineCase{true, false, 'N', 230400, 8, -1,
                               {"1200", "2400", "9600", "14400", "19200", "38400", "57600", "115200", "230400"}},
                      LineCase{true, true, 'E', 0, -1, 1, Rates, 1200},
                      LineCase{false, true, 'E', 1200, -1, 1},
                      LineCase{true, true, 'O', 1200, 0, -1},
                      LineCase{false, false, 'N', 1200, -1, -1}));

// Unlike the case where O is left unchosen, choosing entry 1, E(ven), through the side and
// clicking OK overwrites O with E.
TEST_F(DlgConfigTest, AParityChosenReplacesTheLetter) {
  TDlgConfigData record(Config);
  record.ParitySelectable = true;
  record.Parity = 'O';
  TDlgConfig dialog(record);
  TRecordingSide& Shown = Create(dialog);
  Shown.Choose("cbParity", 1);
  Shown.Click("BOk");
  EXPECT_EQ(record.Parity, 'E');
}

TEST_F(DlgConfigTest, WithoutAnyPortTheModeIsNoneAndFixed) {
  // Port cleared before the restart so the record starts without a port too. Destroy ends the desk
  // SetUp started before Start builds another.
  Config.Port = 0;
  Destroy();
  std::string ports = "[PORTS]\r\n";
  // COM1 to COM256 all map to a path that does not exist, so no port is listed and the mode box is
  // locked on None.
  for (int n = 1; n <= 256; ++n) ports += "COM" + std::to_string(n) + "=/nonexistent/tty\r\n";
  Start("[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\n" + ports);
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  TRecordingSide& Shown = Create(dialog);
  EXPECT_EQ(Shown["cbPort"].Items, std::vector<std::string>{"None"});
  EXPECT_EQ(Shown["cbMode"].ItemIndex, 0);
  EXPECT_FALSE(Shown["cbMode"].Enabled);
}
