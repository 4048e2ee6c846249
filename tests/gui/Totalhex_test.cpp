// The total hex file tool: loading the four parts, showing them, combining,
// the proposed save name and saving.
#include "core/Controller.h"
#include "core/Model.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "desk/Frametooltotalhex.h"
#include "qt/Radiogroup.h"

namespace {

// The main file's path and the save name expected for it.
struct NameCase {
  const char* Main;
  const char* Proposed;
};

class ProposedNameTest : public ::testing::TestWithParam<NameCase> {};

// ProposedTotalFileName puts T before the last path component and keeps the folder as written.
TEST_P(ProposedNameTest, TBeforeTheMainFilesNameInItsFolder) {
  EXPECT_EQ(ProposedTotalFileName(GetParam().Main), GetParam().Proposed);
}

// The cases fix these rules: a doubled .hex collapses to one, and a name without an extension gets
// none added. A Windows path splits at its backslashes, a dot in a folder such as v1.2 is not
// taken for the extension, and an empty name gives just T.
INSTANTIATE_TEST_SUITE_P(Names, ProposedNameTest,
                         ::testing::Values(NameCase{"/fw/main_v12.hex", "/fw/Tmain_v12.hex"},
                                           NameCase{"/fw/a.hex.hex", "/fw/Ta.hex"},
                                           NameCase{"/fw/noext", "/fw/Tnoext"},
                                           NameCase{"/main.hex", "/Tmain.hex"},
                                           // A Windows name: split at its own separator.
                                           NameCase{"C:\\fw\\main.hex", "C:\\fw\\Tmain.hex"},
                                           NameCase{"\\\\pc\\fw\\v1.2\\m.hex", "\\\\pc\\fw\\v1.2\\Tm.hex"},
                                           NameCase{"", "T"}));

class TotalHexTest : public GuiTest {
 protected:
  // Each test starts with the tool view open and four part files on disk. All are linked at
  // 0x08000000 and are 40, 20, 24 and 8 bytes long; the tests expect each file's first byte to be
  // the second Counting argument, 0x10 to 0x40.
  void SetUp() override {
    GuiTest::SetUp();
    StartMain();
    // Opens the tool view that W() then fetches.
    Main->Logic().MITotalHexFileClick();
    WriteFile("main_v12.hex", HexText(0x08000000, Counting(40, 0x10)));
    WriteFile("disp.hex", HexText(0x08000000, Counting(20, 0x20)));
    WriteFile("lc.hex", HexText(0x08000000, Counting(24, 0x30)));
    WriteFile("eth.hex", HexText(0x08000000, Counting(8, 0x40)));
  }
  TQtFormView& W() { return Widgets(ToolView()); }
  // Queues the name that the next file-open request answers with, then clicks the load button that
  // asks for it.
  void Load(QPushButton* button, const std::string& name) {
    Dialogs.OpenNames.push_back(Path(name));
    button->click();
  }
  // Loads Main, Display, LC. Comm. and Ethernet in that order, so the radio group ends on
  // Ethernet, index 3.
  void LoadAll() {
    Load(W().Button("bLoadMain"), "main_v12.hex");
    Load(W().Button("bLoadDisp"), "disp.hex");
    Load(W().Button("bLoadLcComm"), "lc.hex");
    Load(W().Button("bLoadEthernet"), "eth.hex");
  }
};

TEST_F(TotalHexTest, EachLoadShowsThatPartWithItsNameAndLength) {
  // Save stays hidden until a total exists, and no part is selected for display yet.
  EXPECT_FALSE(W().Button("BSave")->isVisibleTo(&W()));
  EXPECT_EQ(W().Radio("rgDisplay")->ItemIndex(), -1);
  // For each load button: the edits it fills, the expected length text, the radio index and grid
  // corner it selects, and the first data byte as hex text.
  struct Part {
    QPushButton* Button;
    const char* File;
    QLineEdit* Name;
    QLineEdit* Length;
    const char* LengthText;
    int Item;
    const char* Corner;
    const char* FirstByte;
  };
  TQtFormView& w = W();
  const Part parts[] = {
      {w.Button("bLoadMain"), "main_v12.hex", w.Edit("eMainFile"), w.Edit("eMainLength"), "40", 0, "Main", "10"},
      {w.Button("bLoadDisp"), "disp.hex", w.Edit("eDisplayFile"), w.Edit("eDisplayLength"), "20", 1, "Display", "20"},
      {w.Button("bLoadLcComm"), "lc.hex", w.Edit("eLcCommFile"), w.Edit("eLcCommLength"), "24", 2, "LC. Comm.", "30"},
      {w.Button("bLoadEthernet"), "eth.hex", w.Edit("eEthernetFile"), w.Edit("eEthernetLength"), "8", 3, "Ethernet",
       "40"}};
  // Each load selects its own part for display, so the grid is checked right after it.
  for (const Part& p : parts) {
    Load(p.Button, p.File);
    EXPECT_EQ(p.Name->text().toStdString(), Path(p.File));
    EXPECT_EQ(p.Length->text(), p.LengthText);
    EXPECT_EQ(W().Radio("rgDisplay")->ItemIndex(), p.Item);
    TStringGrid& g = *W().Grid("sgBinData");
    EXPECT_EQ(g.Cell(0, 0), p.Corner);
    EXPECT_EQ(g.Cell(0, 1), "08000000") << "each part is shown at its own link address";
    EXPECT_EQ(g.Cell(1, 1), p.FirstByte);
    // Row 0 is the header and each data row holds 16 bytes. So 40 bytes need 40/16+2 = 4 rows: the
    // header, two full rows and one of 8 bytes.
    EXPECT_EQ(g.RowCount(), QString(p.LengthText).toInt() / 16 + 2);
    // Each part starts with the Intel HEX extended linear address record for 0x0800, the upper
    // half of 0x08000000. Its checksum F2 is the two's complement of 02+04+08 = 0E.
    EXPECT_EQ(W().Memo("mHexFile")->Line(0), ":020000040800F2");
  }
  // The filter uses the description|pattern form.
  EXPECT_EQ(Dialogs.OpenRequests.back().Filter, "Intel HEX files (*.hex)|*.HEX");
  EXPECT_FALSE(W().Button("BSave")->isVisibleTo(&W()));
}

TEST_F(TotalHexTest, CombineBeepsWhileAPartIsMissingThenBuildsTheTotal) {
  Load(W().Button("bLoadMain"), "main_v12.hex");
  Load(W().Button("bLoadDisp"), "disp.hex");
  Load(W().Button("bLoadEthernet"), "eth.hex");
  // "Total" before any combination leaves the display as it is.
  W().Radio("rgDisplay")->SetItemIndex(4);
  W().Radio("rgDisplay")->OnClick();
  EXPECT_EQ(W().Radio("rgDisplay")->ItemIndex(), 3);
  EXPECT_EQ(W().Grid("sgBinData")->Cell(0, 0), "Ethernet");

  // Combine with LC. Comm. missing only beeps; it shows no message and builds nothing.
  W().Button("BCombine")->click();
  EXPECT_EQ(Dialogs.Beeps, 1);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_FALSE(Main->Logic().ModelRef().TotalHex.Combined);
  EXPECT_FALSE(W().Button("BSave")->isVisibleTo(&W()));

  Load(W().Button("bLoadLcComm"), "lc.hex");
  W().Button("BCombine")->click();
  // Still one beep: the complete set combines silently, and the display switches to the total at
  // index 4.
  EXPECT_EQ(Dialogs.Beeps, 1);
  EXPECT_EQ(W().Radio("rgDisplay")->ItemIndex(), 4);
  TStringGrid& g = *W().Grid("sgBinData");
  EXPECT_EQ(g.Cell(0, 0), "Combined");
  EXPECT_TRUE(W().Button("BSave")->isVisibleTo(&W()));
  // The display part sits 0x80000 bytes after the start, at 0x08080000, which is row 0x80000/16+1
  // = 32769.
  const int displayRow = 0x80000 / 16 + 1;
  EXPECT_EQ(g.Cell(0, displayRow), "08080000");
  EXPECT_EQ(g.Cell(1, displayRow), "20");
  // Ethernet sits at offset 0xA0000 and comes last, so its 8 bytes fill the last row, giving
  // (0xA0000+8)/16+2 = 40962 rows.
  EXPECT_EQ(g.Cell(1, 0xA0000 / 16 + 1), "40");
  // Row 3 holds bytes 32 to 47, and column 1 is a row's first byte. So column 8 is byte 39, the
  // last main byte, 0x10+39 = 0x37; column 9 is byte 40, past the main part.
  EXPECT_EQ(g.Cell(8, 3), "37");
  EXPECT_EQ(g.Cell(9, 3), "xx") << "the gap after the main part";
  EXPECT_EQ(g.RowCount(), (0xA0000 + 8) / 16 + 2);

  // The parts can be shown again through the radio group.
  W().Radio("rgDisplay")->SetItemIndex(1);
  W().Radio("rgDisplay")->OnClick();
  EXPECT_EQ(g.Cell(0, 0), "Display");
  EXPECT_EQ(g.RowCount(), 20 / 16 + 2);
}

TEST_F(TotalHexTest, ACombineTheModelRefusesShowsWhy) {
  // Display data past its 64 KiB would land in another processor's slot.
  WriteFile("wide.hex", HexText(0x08000000, Counting(16)) + HexText(0x08010000, Counting(16)));
  Load(W().Button("bLoadMain"), "main_v12.hex");
  // Answers Yes to the question the load asks about the data it leaves out.
  Dialogs.Answers.push_back(mbYes);
  Load(W().Button("bLoadDisp"), "wide.hex");
  ASSERT_EQ(Dialogs.Messages.size(), 1u) << "the load already names what was left out";
  EXPECT_NE(Dialogs.Messages[0].Text.find("0x08010000"), std::string::npos);
  Load(W().Button("bLoadLcComm"), "lc.hex");
  Load(W().Button("bLoadEthernet"), "eth.hex");
  // The model refuses the combination. Its Problem text is shown as a warning, without the beep a
  // missing part gives.
  W().Button("BCombine")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_EQ(Dialogs.Messages[1].Text, Main->Logic().ModelRef().TotalHex.Problem());
  EXPECT_FALSE(Dialogs.Messages[1].Text.empty());
  EXPECT_EQ(Dialogs.Messages[1].Icon, TMsgIcon::Warning);
  EXPECT_EQ(Dialogs.Beeps, 0);
  EXPECT_FALSE(Main->Logic().ModelRef().TotalHex.Combined);
}

TEST_F(TotalHexTest, SaveProposesTheNameAndAsksBeforeOverwriting) {
  LoadAll();
  W().Button("BCombine")->click();
  // The proposed name is T before the main file's name in its folder, and a file of that name
  // already exists.
  const std::string proposed = Path("Tmain_v12.hex");
  WriteFile("Tmain_v12.hex", "old");

  Dialogs.SaveNames = {proposed};
  // No to the overwrite question leaves the old file untouched.
  Dialogs.Answers = {mbNo};
  W().Button("BSave")->click();
  ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
  EXPECT_EQ(Dialogs.SaveRequests[0].FileName, proposed);
  EXPECT_EQ(Dialogs.SaveRequests[0].DefaultExt, "HEX");
  EXPECT_EQ(Dialogs.SaveRequests[0].Filter, "Intel HEX files (*.hex)|*.HEX");
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "File exists. Overwrite?");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Warning");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(ReadFile("Tmain_v12.hex"), "old");

  Dialogs.SaveNames = {proposed};
  Dialogs.Answers = {mbYes};
  W().Button("BSave")->click();
  // The main file's lines, then the display file's with its address record
  // rewritten to 0808.
  const std::string saved = ReadFile("Tmain_v12.hex");
  const std::string mainText = ReadFile("main_v12.hex");
  EXPECT_EQ(saved.substr(0, mainText.size()), mainText);
  // 17 characters are the 15-character record plus CRLF. 0x0808 is the display part's upper
  // address, and EA is the checksum of 02+04+08+08 = 16.
  EXPECT_EQ(saved.substr(mainText.size(), 17), ":020000040808EA\r\n");
}

TEST_F(TotalHexTest, AMissingPartFileIsReportedAndAnEmptyPartShowsNoLength) {
  Dialogs.OpenNames.push_back(Path("nothere.hex"));
  W().Button("bLoadLcComm")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // The message joins the fixed text, the path and the system's error text with CRLF.
  EXPECT_EQ(Dialogs.Messages[0].Text, "Could not open file\r\n" + Path("nothere.hex") + "\r\nNo such file or directory");
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
  // A failed load leaves the part's name field empty.
  EXPECT_TRUE(W().Edit("eLcCommFile")->text().isEmpty());

  // A file with only the end-of-file record holds no data: its name is shown without a length, and
  // the grid has 0/16+2 = 2 rows.
  WriteFile("empty.hex", ":00000001FF\r\n");
  Load(W().Button("bLoadEthernet"), "empty.hex");
  EXPECT_EQ(W().Edit("eEthernetFile")->text().toStdString(), Path("empty.hex"));
  EXPECT_TRUE(W().Edit("eEthernetLength")->text().isEmpty());
  EXPECT_EQ(W().Grid("sgBinData")->RowCount(), 2);
}

TEST_F(TotalHexTest, AnotherVisitShowsWhatWasLoadedBefore) {
  LoadAll();
  // Leaving for the download view and returning through the menu keeps the loaded parts.
  Main->Menus().Action("MIViewSwDl")->trigger();
  ASSERT_TRUE(WaitForRestart());
  Main->Logic().MITotalHexFileClick();
  EXPECT_EQ(W().Edit("eDisplayFile")->text().toStdString(), Path("disp.hex"));
  EXPECT_EQ(W().Edit("eMainLength")->text(), "40");
  EXPECT_FALSE(W().Button("BSave")->isVisibleTo(&W())) << "no total yet";
  // The display returns to the last part loaded, Ethernet.
  EXPECT_EQ(W().Radio("rgDisplay")->ItemIndex(), 3);
}

// A part loaded after Combine makes the total stale: it is still shown, marked,
// and Save refuses it until Combine runs again.
TEST_F(TotalHexTest, AStaleTotalIsShownMarkedAndNeverSaved) {
  LoadAll();
  W().Button("BCombine")->click();
  // The next main version, first byte 0x90, is used once the stale total is combined again.
  WriteFile("main_v13.hex", HexText(0x08000000, Counting(40, 0x90)));
  // Tempty.hex is the name Save would propose for empty.hex; its old contents show whether
  // anything was written.
  WriteFile("Tempty.hex", "old");
  WriteFile("empty.hex", ":00000001FF\r\n");
  // Replacing Main after Combine makes the total stale.
  Load(W().Button("bLoadMain"), "empty.hex");
  W().Radio("rgDisplay")->SetItemIndex(4);
  W().Radio("rgDisplay")->OnClick();
  TStringGrid& g = *W().Grid("sgBinData");
  EXPECT_EQ(g.Cell(0, 0), "Combined (before the last load)");
  EXPECT_EQ(g.Cell(1, 1), "10") << "the old total, with the old main code";
  ASSERT_TRUE(W().Button("BSave")->isVisibleTo(&W()));

  // Save explains why and asks for no file name.
  W().Button("BSave")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, "The parts changed after Combine. Combine again, then save.");
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK);
  EXPECT_TRUE(Dialogs.SaveRequests.empty()) << "no name is proposed for a total that is not saved";
  EXPECT_EQ(ReadFile("Tempty.hex"), "old");

  // Combine refuses the empty Main part; the total stays stale.
  W().Button("BCombine")->click();
  W().Button("BSave")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 3u);
  EXPECT_EQ(Dialogs.Messages[2].Text, Dialogs.Messages[0].Text);
  EXPECT_TRUE(Dialogs.SaveRequests.empty());

  // The model refuses it too, whoever asks.
  UATotalHexTotalSave save;
  save.FileName = Path("Tempty.hex");
  Main->Logic().ControllerRef().Execute(save);
  EXPECT_FALSE(save.Result);
  EXPECT_EQ(ReadFile("Tempty.hex"), "old");

  Load(W().Button("bLoadMain"), "main_v13.hex");
  W().Button("BCombine")->click();
  EXPECT_EQ(g.Cell(0, 0), "Combined");
  Dialogs.SaveNames = {Path("Tmain_v13.hex")};
  W().Button("BSave")->click();
  // No new message appears: the fresh total saves without an overwrite question, as Tmain_v13.hex
  // does not exist yet.
  EXPECT_EQ(Dialogs.Messages.size(), 3u);
  EXPECT_EQ(ReadFile("Tmain_v13.hex").substr(0, ReadFile("main_v13.hex").size()), ReadFile("main_v13.hex"));
}

TEST_F(TotalHexTest, CombineRefusesAMainPartWithoutDataAndTakesEmptyOtherParts) {
  // Main-part contents that hold no data; Damaged marks the one whose load asks first.
  struct Case {
    const char* Name;
    std::string Text;
    bool Damaged;  // asks "Load anyway?", answered Yes
  };
  const Case cases[] = {{"end record only", ":00000001FF\r\n", false},
                        {"empty file", "", false},
                        {"text file named .hex", "Release notes\r\nversion 13\r\n", true}};
  WriteFile("empty.hex", ":00000001FF\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Reset for each case so the counts cover that case alone.
    Dialogs.Messages.clear();
    Dialogs.Beeps = 0;
    WriteFile("nomain.hex", c.Text);
    if (c.Damaged) Dialogs.Answers.push_back(mbYes);
    Load(W().Button("bLoadMain"), "nomain.hex");
    Load(W().Button("bLoadDisp"), "empty.hex");
    Load(W().Button("bLoadLcComm"), "empty.hex");
    Load(W().Button("bLoadEthernet"), "eth.hex");
    // Cleared again so only Combine's own message is counted.
    Dialogs.Messages.clear();
    W().Button("BCombine")->click();
    // A Main part without data both beeps and explains, whereas a missing part only beeps.
    EXPECT_EQ(Dialogs.Beeps, 1);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, "Main file holds no data.");
    EXPECT_EQ(Dialogs.Messages[0].Caption, "Combine");
    EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK);
    EXPECT_FALSE(Main->Logic().ModelRef().TotalHex.Combined);
    EXPECT_FALSE(W().Button("BSave")->isVisibleTo(&W()));
  }

  // Main code with the other three parts empty: a device without them.
  Dialogs.Messages.clear();
  Dialogs.Beeps = 0;
  // Display and LC. Comm. still hold empty.hex from the last case; with real Main code the combine
  // succeeds.
  Load(W().Button("bLoadMain"), "main_v12.hex");
  Load(W().Button("bLoadEthernet"), "empty.hex");
  W().Button("BCombine")->click();
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Dialogs.Beeps, 0);
  EXPECT_TRUE(Main->Logic().ModelRef().TotalHex.Combined);
  EXPECT_EQ(W().Grid("sgBinData")->Cell(0, 0), "Combined");
}

TEST_F(TotalHexTest, APartLoadedAnywayIsMarkedInItsFileField) {
  // WithBadChecksum spoils a record's checksum, so the load asks whether to load anyway; Yes is
  // queued.
  WriteFile("bad.hex", WithBadChecksum(HexText(0x08000000, Counting(32, 0x20)), 2));
  Dialogs.Answers.push_back(mbYes);
  Load(W().Button("bLoadDisp"), "bad.hex");
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // The question defaults to No.
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
  EXPECT_EQ(W().Edit("eDisplayFile")->text().toStdString(), Path("bad.hex") + " (damaged records)");
  // A clean load of the same part drops the mark.
  Load(W().Button("bLoadDisp"), "disp.hex");
  EXPECT_EQ(W().Edit("eDisplayFile")->text().toStdString(), Path("disp.hex"));
}

}  // namespace
