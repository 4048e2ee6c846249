// The total hex tool's logic: the part shown, the grid's corner and the
// address column's width, Save only for a total of the parts loaded.
#include <string>

#include "core/Model.h"
#include "desk/Frametooltotalhex.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

// Every test starts the desk with the tool menu on and switches to the total hex tool before its
// body runs.
class ToolTest : public DeskTest {
 protected:
  void SetUp() override {
    DeskTest::SetUp();
    Start("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\n");
    Form->MITotalHexFileClick();
    ToolView();
  }
};

TEST_F(ToolTest, TheMenusSayTheToolIsShown) {
  EXPECT_FALSE(Menus()["MITotalHexFile"].Enabled);
  EXPECT_TRUE(Menus()["MITotalHexFile"].Checked);
  EXPECT_TRUE(Menus()["MIViewSwDl"].Enabled) << "the way back";
  EXPECT_FALSE(Menus()["MIViewSwDl"].Checked);
  EXPECT_EQ(Form->PreviousView() != nullptr, true) << "the download view lives on until the next switch";
  // Clicking the tool's menu again while the tool is shown still leaves the earlier view alive.
  Form->MITotalHexFileClick();
  EXPECT_EQ(Form->PreviousView() != nullptr, true);
  ToolView();
}

TEST_F(ToolTest, TheCornerNamesThePartAndTheAddressColumnWidensForIt) {
  EXPECT_EQ(View()["rgDisplay"].ItemIndex, -1) << "no part shown yet";
  const char* const files[] = {"main.hex", "disp.hex", "lc.hex", "eth.hex"};
  const char* const loads[] = {"bLoadMain", "bLoadDisp", "bLoadLcComm", "bLoadEthernet"};
  // Each part gets sixteen counting bytes at the same address, with part n starting at 0x10 times
  // n. Its file name is queued for the open dialog before its load button is clicked.
  for (int part = 0; part < 4; ++part) {
    WriteFile(files[part], HexText(0x08000000, Counting(16, 0x10 * part)));
    Dialogs.OpenNames.push_back(Path(files[part]));
    View().Click(loads[part]);
  }
  // Entry 1 is the display part, the second one loaded, and the grid's corner cell names it.
  View().Choose("rgDisplay", 1);
  EXPECT_EQ(View()["rgDisplay"].ItemIndex, 1);
  EXPECT_EQ(View().Cell("sgBinData", 0, 0), "Display");
  EXPECT_EQ(View()["sgBinData"].Widths[0], TGridCells::DefaultColWidth) << "a short name fits";
  // Row 0 heads the sixteen byte columns with their offsets, so column 16 reads 0f.
  for (int c = 1; c <= 16; ++c) EXPECT_EQ(View()["sgBinData"].Widths[c], 32);
  EXPECT_EQ(View().Cell("sgBinData", 16, 0), "0f");
  EXPECT_FALSE(View()["BSave"].Visible) << "nothing combined";

  // Entry 4 shows the combination, and the Save button appears only while it is shown.
  ToolView().BCombineClick();
  ToolView().rgDisplayClick(4);
  EXPECT_EQ(View().Cell("sgBinData", 0, 0), "Combined");
  EXPECT_TRUE(View()["BSave"].Visible);

  // A part loaded after the combination: the total shown is marked, and the
  // address column widens for the longer corner text.
  Dialogs.OpenNames.push_back(Path("main.hex"));
  ToolView().bLoadMainClick();
  ToolView().rgDisplayClick(4);
  const std::string stale = "Combined (before the last load)";
  EXPECT_EQ(View().Cell("sgBinData", 0, 0), stale);
  // The stale label has 31 characters, so the column's width is 31 times CharWidth plus 16.
  EXPECT_EQ(View()["sgBinData"].Widths[0], TRecordingSide::CharWidth * static_cast<int>(stale.size()) + 16);
  Dialogs.Answers.clear();
  ToolView().BSaveClick();
  ASSERT_EQ(Dialogs.Messages.size(), 1u) << "a stale total is never saved";
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Save");
  EXPECT_TRUE(Dialogs.SaveRequests.empty());
}

// A 32-byte part fills the main file and length boxes and a 32-byte dump. The display length stays
// empty because that part was never loaded.
TEST_F(ToolTest, ALoadedPartIsShownAsItsLinesAndItsDump) {
  WriteFile("main.hex", HexText(0x08000000, Counting(32)));
  Dialogs.OpenNames.push_back(Path("main.hex"));
  ToolView().bLoadMainClick();
  EXPECT_EQ(View()["eMainFile"].Text, Path("main.hex"));
  EXPECT_EQ(View()["eMainLength"].Text, "32");
  EXPECT_EQ(View()["eDisplayLength"].Text, "");
  EXPECT_EQ(View()["mHexFile"].Memo.size(), 4u);
  EXPECT_TRUE(View()["sgBinData"].Dump);
  EXPECT_EQ(View()["sgBinData"].DumpLength, 32);
  EXPECT_EQ(ToolView().ODMainFile.InitialDir, Dir.Folder()) << "the dialog opens where it was last used";

  // A queued name that does not exist makes the load show one box with the path and the system's
  // error text.
  Dialogs.OpenNames.push_back(Path("missing.hex"));
  ToolView().bLoadDispClick();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("missing.hex") + "\r\nNo such file or directory");
}
