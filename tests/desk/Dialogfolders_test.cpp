// Where the file dialogs start: in the working folder, then where the same
// operation's (or tool part's) last file was, for the rest of the run, view
// switches included; the total proposed beside the Main file; the questions
// before overwriting a file answer No on Enter.
#include <filesystem>
#include <string>

#include "core/Model.h"
#include "desk/Dialogfolders.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

// FolderOf cuts at the last slash or backslash, whichever comes later, as in "C:\fw/sub\a.hex"
// giving "C:\fw/sub". A root keeps its separator, so "C:\main.hex" gives "C:\" and "/main.hex"
// gives "/".
TEST(DialogFoldersTest, TheFolderOfANameWithEitherSeparator) {
  struct Case {
    const char* Name;
    const char* Folder;
  } cases[] = {
      {"/fw/main.hex", "/fw"},         {"C:\\fw\\main.hex", "C:\\fw"}, {"C:\\main.hex", "C:\\"},
      {"/main.hex", "/"},              {"\\\\server\\fw\\a.hex", "\\\\server\\fw"},
      {"C:\\fw/sub\\a.hex", "C:\\fw/sub"},
  };
  // The name goes into the failure message so that the failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(TDialogFolders::FolderOf(c.Name), c.Folder) << c.Name;
  // A bare name with no separator yields the working folder rather than an empty string.
  EXPECT_EQ(TDialogFolders::FolderOf("main.hex"), TDialogFolders::WorkingFolder());
}

TEST(DialogFoldersTest, ThePurposesFolderElseItsFallbacksElseTheWorkingFolder) {
  TDialogFolders folders;
  const std::string working = TDialogFolders::WorkingFolder();
  // With nothing recorded yet, the working folder comes back both with and without a fallback
  // purpose.
  EXPECT_EQ(folders.StartFolder("a"), working);
  EXPECT_EQ(folders.StartFolder("a", "any"), working);
  // A record made under "any" is seen only by calls that name "any" as their fallback, so the next
  // call without it still gets the working folder.
  folders.Used("any", "/x/f.hex");
  EXPECT_EQ(folders.StartFolder("a", "any"), "/x");
  EXPECT_EQ(folders.StartFolder("a"), working);
  // Once "a" has a record of its own, that record wins over the fallback: "/y", not "/x".
  folders.Used("a", "/y/g.hex");
  EXPECT_EQ(folders.StartFolder("a", "any"), "/y");
}

class DialogStartTest : public DeskTest {
 protected:
  // A folder beside the working folder with a file in it.
  std::string Other(const std::string& name, const std::string& text) {
    // create_directories does not fail when the folder already exists, so a test may call Other
    // more than once.
    std::filesystem::create_directories(Path("other"));
    WriteFile("other/" + name, text);
    return Path("other/" + name);
  }
};

TEST_F(DialogStartTest, OpenStartsInTheWorkingFolderThenWhereThatOperationsLastFileWas) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  const std::string fw = Other("fw.hex", HexText(0x08000000, Counting(16)));
  Dialogs.OpenNames = {fw};
  DownloadView().bOpenClick();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  // Dir.Folder() is the working folder the fixture set up for the run.
  EXPECT_EQ(Dialogs.OpenRequests[0].InitialDir, Dir.Folder()) << "the working folder, not the program's";
  // nullopt plays a cancelled dialog, but the request is still recorded, so its InitialDir shows
  // the folder remembered from fw.hex.
  Dialogs.OpenNames = {std::nullopt};
  DownloadView().bOpenClick();
  EXPECT_EQ(Dialogs.OpenRequests[1].InitialDir, Path("other"));

  // The parameter download keeps its own folder.
  DownloadView().cbOperationChange(3);
  // Each operation switch restarts the view, and it must finish before the next click. The
  // parameter download never picked a file, so it starts in the working folder.
  ASSERT_TRUE(WaitForRestart());
  Dialogs.OpenNames = {std::nullopt};
  DownloadView().bOpenClick();
  EXPECT_EQ(Dialogs.OpenRequests[2].InitialDir, Dir.Folder());

  // Through the start view and back: the run remembers.
  Form->SelectConnection(0, false, true);
  ASSERT_TRUE(WaitForRestart());
  Form->SelectConnection(1, false, true);
  ASSERT_TRUE(WaitForRestart());
  DownloadView().cbOperationChange(1);
  ASSERT_TRUE(WaitForRestart());
  Dialogs.OpenNames = {std::nullopt};
  DownloadView().bOpenClick();
  // "other" here shows the folder outlived two rebuilds of the views.
  EXPECT_EQ(Dialogs.OpenRequests[3].InitialDir, Path("other"));
}

TEST_F(DialogStartTest, SaveStartsInTheWorkingFolderThenWhereTheLastWasAndEnterKeepsAnExistingFile) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - DOWNLOAD\r\n");
  DownloadView().bDownloadClick();
  Model().SwDl.AddReceivedLine("Par.1:5");
  Form->ViewStateChanged();
  DownloadView().bDownloadClick();
  // Only after a received line and a refreshed view does the Open button read Save, which the rest
  // of the test relies on.
  ASSERT_EQ(DownloadView().OpenCaption(), "Save");

  const std::string taken = Other("taken.txt", "old");
  // The first answer picks an existing file and mbCancel declines the overwrite, so the dialog
  // opens again; the second answer cancels that one, which gives two requests.
  Dialogs.SaveNames = {taken, std::nullopt};
  Dialogs.Answers = {mbCancel};
  DownloadView().bOpenClick();
  ASSERT_EQ(Dialogs.SaveRequests.size(), 2u);
  EXPECT_EQ(Dialogs.SaveRequests[0].InitialDir, Dir.Folder());
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK | mbCancel);
  // Cancel is the default button, so Enter keeps the file, and the unchanged "old" content
  // confirms it.
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbCancel);
  EXPECT_EQ(ReadFile("other/taken.txt"), "old");
  // The folder is remembered from the picked name even though nothing was written.
  EXPECT_EQ(Dialogs.SaveRequests[1].InitialDir, Path("other"));
}

class ToolDialogTest : public DialogStartTest {
 protected:
  void SetUp() override {
    DialogStartTest::SetUp();
    Start("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\n");
    Form->MITotalHexFileClick();
  }
  // A pointer to a member handler lets every part's load button be driven with the same stubbed
  // name.
  void Load(void (TFrToolTotalHex::*click)(), const std::string& file) {
    Dialogs.OpenNames = {file};
    (ToolView().*click)();
  }
};

TEST_F(ToolDialogTest, EachPartStartsWhereItWasLastLoadedElseWhereAnyPartWas) {
  const std::string main = Other("main.hex", HexText(0x08000000, Counting(16)));
  Load(&TFrToolTotalHex::bLoadMainClick, main);
  EXPECT_EQ(Dialogs.OpenRequests.back().InitialDir, Dir.Folder());
  WriteFile("disp.hex", HexText(0x08000000, Counting(16)));
  Load(&TFrToolTotalHex::bLoadDispClick, Path("disp.hex"));
  // Display has no record of its own, so it borrows the folder Main was last loaded from.
  EXPECT_EQ(Dialogs.OpenRequests.back().InitialDir, Path("other")) << "where Main was";
  // The tool made anew still knows.
  Form->MAViewSwDlExecute();
  ASSERT_TRUE(WaitForRestart());
  Form->MITotalHexFileClick();
  Load(&TFrToolTotalHex::bLoadMainClick, main);
  EXPECT_EQ(Dialogs.OpenRequests.back().InitialDir, Path("other"));
  Load(&TFrToolTotalHex::bLoadDispClick, Path("disp.hex"));
  // Display's own last folder, the working folder holding disp.hex, now beats Main's "other".
  EXPECT_EQ(Dialogs.OpenRequests.back().InitialDir, Dir.Folder()) << "Display's own";
  Load(&TFrToolTotalHex::bLoadLcCommClick, Path("disp.hex"));
  // LcComm has no record of its own and takes Display's folder, the part loaded most recently.
  EXPECT_EQ(Dialogs.OpenRequests.back().InitialDir, Dir.Folder()) << "where Display was last";
}

TEST_F(ToolDialogTest, SaveProposesTheTotalBesideTheMainFileAndEnterKeepsAnExistingFile) {
  const char* const parts[] = {"main.hex", "disp.hex", "lc.hex", "eth.hex"};
  void (TFrToolTotalHex::*loads[])() = {&TFrToolTotalHex::bLoadMainClick, &TFrToolTotalHex::bLoadDispClick,
                                        &TFrToolTotalHex::bLoadLcCommClick, &TFrToolTotalHex::bLoadEthernetClick};
  for (int i = 0; i < 4; ++i) Load(loads[i], Other(parts[i], HexText(0x08000000, Counting(16, 0x10 * i))));
  ToolView().BCombineClick();
  const std::string total = Other("Tmain.hex", "old");
  Dialogs.SaveNames = {total};
  Dialogs.Answers = {mbNo};
  ToolView().BSaveClick();
  ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
  // The proposal is Main's name with "T" in front, in Main's folder: other/main.hex gives
  // other/Tmain.hex.
  EXPECT_EQ(Dialogs.SaveRequests[0].FileName, total);
  EXPECT_EQ(Dialogs.SaveRequests[0].InitialDir, Path("other"));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "File exists. Overwrite?");
  // No is the default, so Enter leaves the existing total untouched.
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
  EXPECT_EQ(ReadFile("other/Tmain.hex"), "old");
}
