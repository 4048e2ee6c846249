// A parameter reception: the lines as they come, the grid once it stops,
// CPSTORE.TXT and Save from the lines received (never from a widget).
#include <string>
#include <vector>

#include "core/Model.h"
#include "desk/Frameserswdl.h"
#include "tests/desk/Deskfixture.h"

class ReceiveTest : public DeskTest {
 protected:
  // Every test in this fixture starts in the device-to-PC DOWNLOAD operation.
  void SetUp() override {
    DeskTest::SetUp();
    Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - DOWNLOAD\r\n");
  }
  // The lines go straight into the model, and ViewStateChanged then makes the view take them up.
  void Receive(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Model().SwDl.AddReceivedLine(line);
    Form->ViewStateChanged();
  }
  // The stop comes a moment later because a second click within a second of the first would be
  // ignored.
  void GetAndStop(const std::vector<std::string>& lines) {
    DownloadView().bDownloadClick();
    Receive(lines);
    AMomentLater();
    DownloadView().bDownloadClick();
  }
};

TEST_F(ReceiveTest, TheStoreFileAndTheGridComeFromTheLinesReceived) {
  // The header line and Par.0 go into the store file unchanged but give no grid row.
  const std::vector<std::string> lines{"Par.12: Zero tracking :3", "header", "Par.0: skipped :1",
                                       "Par.13: Zero range :2"};
  DownloadView().bDownloadClick();
  Receive({lines[0], lines[1]});
  Receive({lines[2], lines[3]});
  EXPECT_EQ(View()["mHexFile"].Memo, lines);
  EXPECT_EQ(DownloadView().Grid().Cell(0, 1), "") << "the grid fills when the reception stops";
  // What a widget shows is not what is stored: the logic keeps its own lines.
  View()["mHexFile"].Memo.clear();

  AMomentLater();
  DownloadView().bDownloadClick();
  // The lines are written in the order received, each one ended by CRLF, the last one too.
  EXPECT_EQ(ReadFile("CPSTORE.TXT"), "Par.12: Zero tracking :3\r\nheader\r\nPar.0: skipped :1\r\nPar.13: Zero range :2\r\n");
  const TGridCells& g = DownloadView().Grid();
  // Columns are parameters and rows are fields: column 1 holds Par.12 as number, name and value,
  // and column 2 holds Par.13.
  ASSERT_EQ(g.RowCount(), 3) << "one row per parameter numbered above 0";
  EXPECT_EQ(g.Cell(0, 1), "12");
  EXPECT_EQ(g.Cell(1, 1), "Zero tracking");
  EXPECT_EQ(g.Cell(2, 1), "3");
  EXPECT_EQ(g.Cell(0, 2), "13");
  EXPECT_EQ(View().Cell("sgBinData", 1, 2), "Zero range") << "drawn as recorded";
  EXPECT_EQ(View()["sgBinData"].Rows, 3);
  EXPECT_TRUE(View()["bOpen"].Visible);
  EXPECT_EQ(DownloadView().OpenCaption(), "Save");
}

TEST_F(ReceiveTest, SaveWritesTheLinesReceivedAndAsksBeforeOverwriting) {
  GetAndStop({"Par.1:5", "Par.2:6"});
  WriteFile("taken.txt", "old");
  // The first save name is already taken; Cancel at the overwrite question shows the save dialog
  // again, and nullopt then closes it without saving.
  Dialogs.SaveNames = {Path("taken.txt"), std::nullopt};
  Dialogs.Answers = {mbCancel};
  DownloadView().bOpenClick();
  ASSERT_EQ(Dialogs.SaveRequests.size(), 2u);
  EXPECT_EQ(Dialogs.SaveRequests[1].FileName, Path("taken.txt")) << "shown again with the name chosen";
  EXPECT_EQ(Dialogs.Messages.at(0).Text, "File:\r\n" + Path("taken.txt") + "\r\nexists. Overwrite?");
  EXPECT_EQ(ReadFile("taken.txt"), "old");
  EXPECT_EQ(DownloadView().FileNameShown(), "");

  Dialogs.SaveNames = {Path("taken.txt")};
  // OK at the overwrite question writes the received lines over the old content.
  Dialogs.Answers = {mbOK};
  DownloadView().bOpenClick();
  EXPECT_EQ(ReadFile("taken.txt"), "Par.1:5\r\nPar.2:6\r\n");
  EXPECT_EQ(View()["eFileName"].Text, Path("taken.txt"));
  EXPECT_EQ(Model().SwDl.DisplayFileName(), Path("taken.txt"));

  // Saved: a new reception starts unasked and clears the name.
  const size_t asked = Dialogs.Messages.size();
  AMomentLater();
  DownloadView().bDownloadClick();
  EXPECT_EQ(Dialogs.Messages.size(), asked);
  EXPECT_EQ(View()["eFileName"].Text, "");
}

TEST_F(ReceiveTest, AStoreFileThatCannotBeWrittenIsShownAsAnError) {
  // A folder of that name makes writing the store file fail.
  std::filesystem::create_directory(Path("CPSTORE.TXT"));  // a folder where the file goes
  GetAndStop({"Par.1:5"});
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Caption, TFMain::ApplicationTitle);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(DownloadView().Grid().Cell(0, 1), "1") << "the grid is filled all the same";
}
