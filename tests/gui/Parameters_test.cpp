// The download view with parameter files (operation 3) and received
// parameters (operations 4 and 5), with the stand-in channel.
#include "core/Model.h"
#include "tests/gui/Guifixture.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"
#include "desk/Progresstext.h"

namespace {

// Six lines: a heading, four "Par." lines and one line without "Par.". Parameter 5 comes twice,
// and Par.8 has nothing between the colons, so the grid gets an empty name cell for it.
const char* const ParameterFile =
    "Scale parameters\r\n"
    "Par.1: Scale type :2\r\n"
    "Par.5: Capacity :60000\r\n"
    "no parameter here\r\n"
    "Par.5: Capacity again :30000\r\n"
    "Par.8:4\r\n";

}  // namespace

TEST_F(GuiTest, AParameterFileFillsTheGridAndResultsFillOldAndNew) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("par.txt", ParameterFile);
  Dialogs.OpenNames.push_back(Path("par.txt"));
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Filter, "Text files (*.txt)|*.TXT");
  EXPECT_EQ(w.Memo("mHexFile")->Count(), 6) << "every line is shown in the memo";
  TStringGrid& g = *w.Grid("sgBinData");
  // Six lines in, five rows out: the header row plus the four "Par." lines; the heading and the
  // "no parameter here" line give no row.
  ASSERT_EQ(g.RowCount(), 5) << "one row per parameter line, the header and no empty row";
  // Column 0 is the number, column 1 the name with the spaces around it trimmed, and column 2 the
  // value; grid rows start at 1, below the header.
  const std::vector<std::vector<std::string>> rows = {
      {"1", "Scale type", "2"}, {"5", "Capacity", "60000"}, {"5", "Capacity again", "30000"}, {"8", "", "4"}};
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(g.Cell(static_cast<int>(c), static_cast<int>(r + 1)), rows[r][c]);
  EXPECT_EQ(w.Button("bDownload")->text(), "Transfer to device");

  w.Button("bDownload")->click();
  // The count is 3, not 4: parameters 1, 5 and 8, with the repeated 5 counted once.
  EXPECT_EQ(w.Bar("pbProgress")->format(), "0 of 3 parameters") << "no time left known before the first parameter";
  EXPECT_EQ(w.Bar("pbProgress")->maximum(), WholeRunBarRange) << "the bar's range is the whole run";

  // The channel's results for parameters 1 and 5: both rows of 5 get them.
  TModelSwDl& swdl = Main->Logic().ModelRef().SwDl;
  // Each result is three parallel appends (number, previous value and new value), so the three
  // lists keep the same length.
  for (const auto& [n, old, now] : {std::tuple{"1", "3", "2"}, std::tuple{"5", "50000", "60000"}}) {
    swdl.AppendParNumber(n);
    swdl.AppendPreviousValue(old);
    swdl.AppendNewValue(now);
  }
  // Without this flag the view does not copy the lists when the state change is handled.
  swdl.ParameterTableChanged = true;
  // The channel counts the two parameters read back with its run status.
  Script.RunStatus.DoneUnits = 2;
  swdl.SetRunStatus(Script.RunStatus);
  Main->Logic().ViewStateChanged();
  // Columns 3 and 4 are Old and New. Both rows with number 5 (rows 2 and 3) take its result, and
  // row 4 (parameter 8) got none, so it stays blank.
  EXPECT_EQ(g.Cell(3, 1), "3");
  EXPECT_EQ(g.Cell(4, 1), "2");
  EXPECT_EQ(g.Cell(3, 2), "50000");
  EXPECT_EQ(g.Cell(3, 3), "50000");
  EXPECT_EQ(g.Cell(4, 3), "60000");
  EXPECT_EQ(g.Cell(4, 4), "");
  // Two of three parameters done gives two thirds of the range, rounded down by the integer
  // division.
  EXPECT_EQ(w.Bar("pbProgress")->value(), WholeRunBarRange * 2 / 3) << "1, 5 and 8 are sent; the second 5 is not";
  EXPECT_EQ(swdl.ParameterResultCount(), 0u) << "the view empties the lists it copied";

  // A new result for the parameter of row 1 first blanks Old and New.
  swdl.AppendParNumber("1");
  // Only a previous value comes this time, so New in row 1 has nothing to show.
  swdl.AppendPreviousValue("2");
  swdl.ParameterTableChanged = true;
  Main->Logic().ViewStateChanged();
  EXPECT_EQ(g.Cell(3, 1), "2");
  EXPECT_EQ(g.Cell(4, 1), "");
  // The rows of parameter 5 are blanked too, although no new result names them: every row's Old
  // and New are cleared before the new list is filled in.
  EXPECT_EQ(g.Cell(3, 2), "");
  EXPECT_EQ(g.Cell(4, 3), "");
}

TEST_F(GuiTest, ParameterNumbersAboveSixteenBitsAreNamedAsSkipped) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("par.txt", "Par.1:5\r\nPar.70000:1\r\nPar.3:4\r\nPar.65536:2\r\n");
  Dialogs.OpenNames.push_back(Path("par.txt"));
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_NE(Dialogs.Messages[0].Text.find("Lines 2 and 4"), std::string::npos) << Dialogs.Messages[0].Text;
  EXPECT_NE(Dialogs.Messages[0].Text.find("will be skipped"), std::string::npos);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
  // The single command 1 is the load of the file, which goes ahead despite the warning.
  EXPECT_EQ(Script.Commands(), std::vector<int>{1}) << "the file is loaded all the same";
}

// A value longer than the 7 characters the frame carries: asked before the
// file is loaded, No the default; No keeps the list in use, Yes loads it.
TEST_F(GuiTest, LongParameterValuesAreAskedAboutBeforeTheFileIsLoaded) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("par.txt", "Par.12: Span :123456789\r\nPar.13:5\r\n");
  // No runs first, so the Yes pass shows that the same file loads once the answer changes; the
  // messages are cleared each pass, so index 0 is this pass's question.
  for (const TMsgButton answer : {mbNo, mbYes}) {
    SCOPED_TRACE(answer == mbYes ? "Yes" : "No");
    Dialogs.Messages.clear();
    Dialogs.OpenNames.push_back(Path("par.txt"));
    Dialogs.Answers.push_back(answer);
    w.Button("bOpen")->click();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    // 123456789 has nine characters; the first seven, 1234567, are what the frame carries.
    EXPECT_EQ(Dialogs.Messages[0].Text,
              "Parameter values longer than 7 characters are cut when sent: 12 (123456789 sent as 1234567). "
              "Load anyway?");
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Warning");
    EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
    // With No, nothing is loaded and no command goes out; with Yes, the model holds the data and
    // command 1 is sent.
    EXPECT_EQ(Main->Logic().ModelRef().SwDl.HasData(), answer == mbYes);
    EXPECT_EQ(Script.Commands(), answer == mbYes ? std::vector<int>{1} : std::vector<int>{});
  }
}

// Every test of this fixture starts in the reception operation "Parameters from device to PC -
// TEST", over a serial connection.
class UploadTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - TEST\r\n");
  }
  TQtFormView& W() { return Widgets(DownloadView()); }
  // Lines from the device, as the channel's status hand-over passes them on.
  void Receive(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) Main->Logic().ModelRef().SwDl.AddReceivedLine(l);
    Main->Logic().ViewStateChanged();
  }
  // Runs one whole reception. The button reads "Get from device", turns to "Stop" on the first
  // click, and turns back after the second click, which stops the reception and fills the grid.
  void GetAndStop(const std::vector<std::string>& lines) {
    ASSERT_EQ(W().Button("bDownload")->text(), "Get from device");
    W().Button("bDownload")->click();
    ASSERT_EQ(W().Button("bDownload")->text(), "Stop");
    Receive(lines);
    W().Button("bDownload")->click();
    ASSERT_EQ(W().Button("bDownload")->text(), "Get from device");
  }
};

TEST_F(UploadTest, GetFromDeviceThenStopFillsTheGridAndStoresTheLines) {
  EXPECT_FALSE(W().Button("bOpen")->isVisibleTo(&W())) << "nothing to save yet";
  W().Button("bDownload")->click();
  // Command 1 starts the reception, and the operation combo stays locked while it runs.
  EXPECT_EQ(Script.Commands(), std::vector<int>{1});
  EXPECT_EQ(W().Button("bDownload")->text(), "Stop");
  EXPECT_FALSE(W().Combo("cbOperation")->isEnabled());
  Receive({"Par.12: Zero tracking :3", "header"});
  Receive({"Par.13: Zero range :2"});
  EXPECT_EQ(W().Memo("mHexFile")->Lines(),
            (std::vector<std::string>{"Par.12: Zero tracking :3", "header", "Par.13: Zero range :2"}));
  EXPECT_EQ(W().Grid("sgBinData")->Cell(0, 1), "") << "the grid fills when the reception stops";

  W().Button("bDownload")->click();
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 0}));
  TStringGrid& g = *W().Grid("sgBinData");
  // Three rows: the header plus the two "Par." lines. The "header" line is kept in the memo and
  // the store file but gives no row.
  EXPECT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cell(0, 1), "12");
  EXPECT_EQ(g.Cell(1, 1), "Zero tracking");
  EXPECT_EQ(g.Cell(2, 2), "2");
  // On stop, the received lines go to CPSTORE.TXT, each ended by CR LF.
  EXPECT_EQ(ReadFile("CPSTORE.TXT"), "Par.12: Zero tracking :3\r\nheader\r\nPar.13: Zero range :2\r\n");
  EXPECT_TRUE(W().Button("bOpen")->isVisibleTo(&W()));
  EXPECT_EQ(W().Button("bOpen")->text(), "Save");
}

TEST_F(UploadTest, NewReceptionOverUnsavedRowsAsksFirst) {
  GetAndStop({"Par.1:5"});
  Dialogs.Answers.push_back(mbNo);
  W().Button("bDownload")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Previous received data not save. Get new data?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Data from Device");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 0})) << "No starts nothing";

  Dialogs.Answers.push_back(mbYes);
  W().Button("bDownload")->click();
  // Yes sends command 1 again, after the earlier 1 and 0.
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(W().Memo("mHexFile")->Count(), 0) << "a new reception empties memo and grid";
  EXPECT_EQ(W().Grid("sgBinData")->Cell(0, 1), "");
}

TEST_F(UploadTest, SaveAsksBeforeOverwritingAndCancelShowsTheDialogAgain) {
  GetAndStop({"Par.1:5", "Par.2:6"});
  WriteFile("taken.txt", "old");

  // Cancel to the question shows the dialog again; cancelling that saves nothing.
  Dialogs.SaveNames = {Path("taken.txt"), std::nullopt};
  Dialogs.Answers = {mbCancel};
  W().Button("bOpen")->click();
  ASSERT_EQ(Dialogs.SaveRequests.size(), 2u);
  // The first dialog opens with no name; the second opens with the name just picked.
  EXPECT_EQ(Dialogs.SaveRequests[0].FileName, "");
  EXPECT_EQ(Dialogs.SaveRequests[1].FileName, Path("taken.txt")) << "shown again with the name chosen";
  EXPECT_EQ(Dialogs.SaveRequests[0].DefaultExt, "TXT");
  EXPECT_EQ(Dialogs.SaveRequests[0].Filter, "Text files (*.txt)|*.TXT");
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "File:\r\n" + Path("taken.txt") + "\r\nexists. Overwrite?");
  // The overwrite question has the caption "Error" and OK/Cancel buttons, not Yes/No.
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK | mbCancel);
  EXPECT_EQ(ReadFile("taken.txt"), "old");
  EXPECT_TRUE(W().Edit("eFileName")->text().isEmpty());

  // OK overwrites; the name is kept, so the next reception starts unasked.
  Dialogs.SaveNames = {Path("taken.txt")};
  // OK overwrites taken.txt; the chosen name then shows in eFileName and in the model.
  Dialogs.Answers = {mbOK};
  W().Button("bOpen")->click();
  EXPECT_EQ(ReadFile("taken.txt"), "Par.1:5\r\nPar.2:6\r\n");
  EXPECT_EQ(W().Edit("eFileName")->text().toStdString(), Path("taken.txt"));
  EXPECT_EQ(Main->Logic().ModelRef().SwDl.DisplayFileName(), Path("taken.txt"));
  const size_t asked = Dialogs.Messages.size();
  // Saved rows need no question, so the click starts a reception at once.
  W().Button("bDownload")->click();
  EXPECT_EQ(Dialogs.Messages.size(), asked);
  EXPECT_EQ(W().Button("bDownload")->text(), "Stop");
  EXPECT_TRUE(W().Edit("eFileName")->text().isEmpty()) << "a new reception clears the name";
}

// A name that does not exist yet is written without any question.
TEST_F(UploadTest, SavingToANewFileAsksNothing) {
  GetAndStop({"Par.7:1"});
  Dialogs.SaveNames = {Path("new.txt")};
  W().Button("bOpen")->click();
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(ReadFile("new.txt"), "Par.7:1\r\n");
}
