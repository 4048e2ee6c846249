// The settings dialog's logic: what it shows for the record it is given, and
// the record BOkClick hands back, from the entries chosen.
#include <string>
#include <vector>

#include "desk/Fdlgconfig.h"
#include "tests/desk/Deskfixture.h"

class DlgConfigTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    Config.Connection = 1;
    Config.Port = 200;
    Start("[CONFIG]\r\nCONNECTION=None\r\n");  // for COM200's mapping
  }
  CmConfig Config;
  TRecordingSide Side;
};

TEST_F(DlgConfigTest, TheConfiguredPortIsSelectedAndTheRecordComesFromTheEntriesChosen) {
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  record.Applied = true;
  dialog.FormCreate(Side);
  EXPECT_FALSE(record.Applied) << "nothing applied before Apply";
  EXPECT_EQ(Side["cbMode"].Items, (std::vector<std::string>{"None", "Serial"}));
  EXPECT_EQ(Side["cbMode"].ItemIndex, 1);
  EXPECT_TRUE(Side["cbMode"].Enabled);
  const std::vector<std::string>& ports = Side["cbPort"].Items;
  EXPECT_EQ(std::count(ports.begin(), ports.end(), "COM6"), 0) << "never COM6";
  ASSERT_GE(Side["cbPort"].ItemIndex, 0);
  EXPECT_EQ(ports[Side["cbPort"].ItemIndex], "COM200");
  ASSERT_EQ(Side["cbPort"].ItemHints.size(), ports.size());
  EXPECT_EQ(Side["cbPort"].Hint.rfind(Pty.SlavePath(), 0), 0u) << "the box names the selected port's device";
  EXPECT_TRUE(Side["cbPort"].Enabled);
  EXPECT_FALSE(Side["cbBaudRate"].Visible);
  EXPECT_FALSE(Side["cbParity"].Visible);

  // The user picks another entry: the port from its fourth character on.
  const int first = 0;
  dialog.cbPortChange(first);
  EXPECT_EQ(Side["cbPort"].Hint, Side["cbPort"].ItemHints[first]);
  dialog.BOkClick();
  EXPECT_TRUE(record.Applied);
  EXPECT_EQ(record.ModeName, "Serial");
  EXPECT_EQ(record.ModeIndex, 1);
  EXPECT_EQ(record.Port, std::stoi(ports[first].substr(3)));
}

TEST_F(DlgConfigTest, ModeNoneListsNoPortAndGivesPortZero) {
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  dialog.FormCreate(Side);
  dialog.cbModeChange(0);
  EXPECT_EQ(Side["cbPort"].Items, std::vector<std::string>{"None"});
  EXPECT_FALSE(Side["cbPort"].Enabled);
  dialog.BOkClick();
  EXPECT_EQ(record.ModeIndex, 0);
  EXPECT_EQ(record.Port, 0);
  dialog.cbModeChange(1);
  EXPECT_TRUE(Side["cbPort"].Enabled) << "back to Serial lists the ports again";
}

struct LineCase {
  bool Baud;
  bool Parity;
  char ParityIn;
  int32_t BaudIn;
  int BaudIndex;    // selected at start
  int ParityIndex;  // selected at start
};

class LineSettingTest : public DlgConfigTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSettingTest, BaudRateAndParityShowOnlyForTheirOperationsWithTheValueInForce) {
  const LineCase& c = GetParam();
  TDlgConfigData record(Config);
  record.BaudSelectable = c.Baud;
  record.ParitySelectable = c.Parity;
  record.Baud = c.BaudIn;
  record.Parity = c.ParityIn;
  TDlgConfig dialog(record);
  dialog.FormCreate(Side);
  EXPECT_EQ(Side["cbBaudRate"].Visible, c.Baud);
  EXPECT_EQ(Side["lBaudrate"].Visible, c.Baud);
  EXPECT_EQ(Side["cbParity"].Visible, c.Parity);
  EXPECT_EQ(Side["lParity"].Visible, c.Parity);
  if (c.Baud) {
    EXPECT_EQ(Side["cbBaudRate"].Items, (std::vector<std::string>{"1200", "2400", "9600", "14400", "19200", "38400",
                                                                   "57600", "115200"}));
    EXPECT_EQ(Side["cbBaudRate"].ItemIndex, c.BaudIndex);
  }
  if (c.Parity) {
    EXPECT_EQ(Side["cbParity"].Items, (std::vector<std::string>{"N(one)", "E(ven)"}));
    EXPECT_EQ(Side["cbParity"].ItemIndex, c.ParityIndex);
    // Parity takes the place of the hidden baud rate.
    EXPECT_EQ(Side["cbParity"].LeftOf, c.Baud ? "" : "cbBaudRate");
    EXPECT_EQ(Side["lParity"].LeftOf, c.Baud ? "" : "lBaudrate");
  }
  dialog.BOkClick();
  // Without a choice the values in force stay: 1200 baud for a rate not
  // listed, the letter for a parity the list cannot show.
  EXPECT_EQ(record.Baud, c.Baud && c.BaudIndex >= 0 ? c.BaudIn : 1200);
  EXPECT_EQ(record.Parity, c.ParityIn);
}

INSTANTIATE_TEST_SUITE_P(Records, LineSettingTest,
                         ::testing::Values(LineCase{true, false, 'N', 57600, 6, -1},
                                           LineCase{true, false, 'N', 4800, -1, -1},
                                           LineCase{false, true, 'E', 1200, -1, 1},
                                           LineCase{false, true, 'O', 1200, -1, -1},
                                           LineCase{false, false, 'N', 1200, -1, -1}));

TEST_F(DlgConfigTest, AParityChosenReplacesTheLetter) {
  TDlgConfigData record(Config);
  record.ParitySelectable = true;
  record.Parity = 'O';
  TDlgConfig dialog(record);
  dialog.FormCreate(Side);
  dialog.cbParityChange(1);
  dialog.BOkClick();
  EXPECT_EQ(record.Parity, 'E');
}

TEST_F(DlgConfigTest, WithoutAnyPortTheModeIsNoneAndFixed) {
  Config.Port = 0;
  Destroy();
  std::string ports = "[PORTS]\r\n";
  for (int n = 1; n <= 256; ++n) ports += "COM" + std::to_string(n) + "=/nonexistent/tty\r\n";
  Start("[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\n" + ports);
  TDlgConfigData record(Config);
  TDlgConfig dialog(record);
  dialog.FormCreate(Side);
  EXPECT_EQ(Side["cbPort"].Items, std::vector<std::string>{"None"});
  EXPECT_EQ(Side["cbMode"].ItemIndex, 0);
  EXPECT_FALSE(Side["cbMode"].Enabled);
}
