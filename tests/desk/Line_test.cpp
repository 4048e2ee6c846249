// The serial line in the download view: its rate and parity beside the port
// as Settings sets them for each operation, and a firmware download that
// takes long at that rate says so once its file is loaded.
#include <string>

#include "core/Model.h"
#include "core/Operations.h"
#include "desk/Frameserswdl.h"
#include "desk/Linetext.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

// The array is indexed by the operation value, so entry n must be the INI name of operation n;
// each name is used twice, in OPERATION= and as the section header, so the section body always
// belongs to the operation selected.
const char* const LineOperationNames[] = {"None",
                                      "Software Download - K7310",
                                      "Software Download - TRX5170L",
                                      "Parameters from PC to device",
                                      "Parameters from device to PC - TEST",
                                      "Parameters from device to PC - DOWNLOAD"};

}  // namespace

TEST(LineTexts, RateAndParityAndALongDownloadInWords) {
  EXPECT_EQ(LineSettingsText(1200, 'E'), "1200 baud, parity E");
  EXPECT_EQ(LineSettingsText(115200, 'N'), "115200 baud, parity N");
  // A '\0' parity stands for an INI with no PARITY letter, and the text then ends after the rate
  // with no parity part at all.
  EXPECT_EQ(LineSettingsText(9600, '\0'), "9600 baud") << "no letter in the INI";
  // 6000 s is 100 min, so it is shown as hours and minutes: 1 h 40 min.
  EXPECT_EQ(LongRunText(1200, 6000),
            "At 1200 baud this download takes about 1 h 40 min; a faster rate can be set in Settings.");
  // 601 s is just over ten minutes and is shown as 11 min, so any part minute is rounded up.
  EXPECT_EQ(LongRunText(1200, 601), "At 1200 baud this download takes about 11 min; a faster rate can be set in Settings.");
  // The limit is strictly above ten minutes: 600 s gives no text, as does a zero estimate.
  EXPECT_EQ(LongRunText(9600, 600), "") << "ten minutes and less are not long";
  EXPECT_EQ(LongRunText(9600, 0), "");
}

// One case: the operation selected, the body of its INI section, and the label text expected for
// it.
struct LineLabelCase {
  int Operation;
  const char* Section;  // the operation's INI lines
  const char* Shown;    // beside the port; empty: hidden
};

class LineLabelTest : public DeskTest, public ::testing::WithParamInterface<LineLabelCase> {};

TEST_P(LineLabelTest, TheViewShowsTheOperationsRateAndParityBesideThePort) {
  const LineLabelCase& c = GetParam();
  Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") + LineOperationNames[c.Operation] + "\r\n[" +
        LineOperationNames[c.Operation] + "]\r\n" + c.Section);
  // The label is visible exactly when a text is expected.
  EXPECT_EQ(View()["lLine"].Visible, *c.Shown != '\0');
  if (*c.Shown) {
    EXPECT_EQ(View()["lLine"].Text, c.Shown);
  }
  // The view's own record of the text must agree with the label, including the empty text when it
  // is hidden.
  EXPECT_EQ(DownloadView().LineShown(), c.Shown);
}

// Traced through the cases: an empty K7310 section shows 1200 baud and parity E, so those are the
// defaults; BAUDRATE alone keeps E, PARITY=N alone keeps 1200, and OpNone shows no label.
INSTANTIATE_TEST_SUITE_P(Operations, LineLabelTest,
                         ::testing::Values(LineLabelCase{OpNone, "", ""},
                                           LineLabelCase{OpSwDlK7310, "", "1200 baud, parity E"},
                                           LineLabelCase{OpSwDlK7310, "BAUDRATE=115200\r\n", "115200 baud, parity E"},
                                           LineLabelCase{OpSwDlTrx5170, "BAUDRATE=57600\r\nPARITY=N\r\n",
                                                    "57600 baud, parity N"},
                                           LineLabelCase{OpParDl, "BAUDRATE=9600\r\n", "9600 baud, parity E"},
                                           LineLabelCase{OpParUlDownload, "PARITY=N\r\n", "1200 baud, parity N"}));

// No K7310 section is given, so the defaults of 1200 baud and parity E are in force when the file
// is loaded.
TEST_F(DeskTest, SettingsChangeTheRateShownAndTheLongDownloadGoesAway) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  // 64 KiB for the main processor: at 1200 baud it takes over half an hour.
  WriteFile("fw.hex", HexText(0x08000000, Counting(0x10000)));
  OpenFile("fw.hex");
  const TBarState& bar = View()["pbProgress"].Bar;
  EXPECT_TRUE(bar.Visible);
  // rfind with position 0 is a prefix test, so the exact minute count is left open and only the
  // sentence around it is pinned.
  EXPECT_EQ(bar.Text.rfind("At 1200 baud this download takes about ", 0), 0u) << bar.Text;
  EXPECT_NE(bar.Text.find(" min; a faster rate can be set in Settings."), std::string::npos) << bar.Text;
  // The bar only carries the estimate as text; no progress has been made yet.
  EXPECT_EQ(bar.Value, 0);

  Side.InDialog = [](TRecordingSide& dialog) {
    ASSERT_TRUE(dialog["cbBaudRate"].Visible) << "offered for the K7310";
    dialog.Choose("cbBaudRate", 7);  // 115200
    dialog.Click("BOk");
  };
  // The scripted dialog sets the rate, which reaches the model at once; the communication then
  // restarts, and the view is read only after the restart has finished.
  Form->ViewSettingsExecute();
  EXPECT_EQ(Model().SwDl.GetBaudRate(), 115200);
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(View()["lLine"].Text, "115200 baud, parity E");
  EXPECT_FALSE(View()["pbProgress"].Bar.Visible) << "about 20 s at 115200 baud";

  // A small file is quick at any rate.
  Side.InDialog = [](TRecordingSide& dialog) {
    // Index 0 takes the rate back to 1200 baud, which the label confirms once the small file is
    // loaded.
    dialog.Choose("cbBaudRate", 0);
    dialog.Click("BOk");
  };
  Form->ViewSettingsExecute();
  ASSERT_TRUE(WaitForRestart());
  WriteFile("small.hex", HexText(0x08000000, Counting(256)));
  OpenFile("small.hex");
  EXPECT_EQ(View()["lLine"].Text, "1200 baud, parity E");
  // 256 bytes stays under ten minutes even at 1200 baud, so no estimate is shown.
  EXPECT_FALSE(View()["pbProgress"].Bar.Visible);
}
