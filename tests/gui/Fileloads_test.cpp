// What the download view's Open takes: a file that gives the operation
// nothing to send is refused, a damaged file is loaded only on purpose and
// stays marked. (Where its dialogs start is the desktop logic's rule:
// tests/desk/Dialogfolders_test.cpp.)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "core/Model.h"
#include "qt/Qtdialogs.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"

namespace {

// One refused load: the operation, a good file loaded first, a file that gives that operation
// nothing to send, and the exact text of the error box that must follow.
struct NoDataCase {
  const char* Name;
  int Operation;
  const char* Good;         // file name of a file with data
  // Written under Good and loaded first, so the refused load has a file name and an image that it
  // must leave alone.
  std::string GoodText;
  std::string EmptyText;    // a file without data for the operation
  const char* Message;
};

// Lets gtest name a failing case by Name instead of dumping the struct's bytes.
void PrintTo(const NoDataCase& c, std::ostream* out) { *out << c.Name; }

// These cover files that parse but hold nothing for the operation. Empty files and files that are
// not HEX get messages of their own, which name the file.
const char* const K7310Message = "The file holds no data for Software Download - K7310.";
const char* const Trx5170Message = "The file holds no data for Software Download - TRX5170L.";
const char* const ParametersMessage = "The file holds no data for Parameters from PC to device.";

// Data only in the four cells where the load stamps the TRX5170L checksum.
std::string OnlyTheChecksumCells() { return HexText(0x000E0000 + 0x17FFC, Counting(4, 0x11)); }

class NoDataTest : public GuiTest, public ::testing::WithParamInterface<NoDataCase> {};

TEST_P(NoDataTest, IsRefusedWithTheFormsErrorBoxAndTheOperationKeepsItsFile) {
  const NoDataCase& c = GetParam();
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  // Operations 1, 2 and 3 are K7310, TRX5170L and parameters, as the messages paired with them
  // show.
  TQtFormView& w = Widgets(OpenDownloadView(c.Operation));
  TModelSwDl& swdl = Main->Logic().ModelRef().SwDl;
  WriteFile(c.Good, c.GoodText);
  // Parameter files are text, so operation 3's empty file is nodata.txt. The HEX operations use
  // nodata.hex, the name their expected messages quote.
  const std::string empty = std::string("nodata.") + (c.Operation == 3 ? "txt" : "hex");
  WriteFile(empty, c.EmptyText);
  // Each bOpen click takes the next name in OpenNames as the file the Open dialog returns.
  Dialogs.OpenNames.push_back(Path(c.Good));
  w.Button("bOpen")->click();
  ASSERT_TRUE(Dialogs.Messages.empty());
  // A snapshot of the good load, compared after the refusal to show that the refused file changed
  // neither the lines nor the image.
  const std::vector<std::string> lines = swdl.DataLines();
  const auto image = swdl.CurrentImage();

  Dialogs.OpenNames.push_back(Path(empty));
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u) << "one box, no question about damaged records";
  EXPECT_EQ(Dialogs.Messages[0].Text, c.Message);
  EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbOK);
  // Only command 1 is on record, so the refused load sent nothing.
  EXPECT_EQ(Script.Commands(), std::vector<int>{1}) << "the channel hears nothing of it";
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path(c.Good));
  EXPECT_EQ(swdl.DataLines(), lines);
  EXPECT_EQ(swdl.CurrentImage(), image);
  EXPECT_EQ(w.Memo("mHexFile")->Count(), static_cast<int>(lines.size()));
  EXPECT_TRUE(w.Button("bDownload")->isVisibleTo(&w));
}

// Each case's Name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Files, NoDataTest,
    ::testing::Values(
        NoDataCase{"K7310EndRecordOnly", 1, "fw.hex", HexText(0x08000000, Counting(16)), ":00000001FF\r\n",
                   K7310Message},
        // An empty file and one that is no HEX file say so.
        NoDataCase{"K7310EmptyFile", 1, "fw.hex", HexText(0x08000000, Counting(16)), "", "nodata.hex is empty"},
        NoDataCase{"K7310BlankLinesOnly", 1, "fw.hex", HexText(0x08000000, Counting(16)), "\r\n  \r\n",
                   "nodata.hex is empty"},
        NoDataCase{"K7310TextFileNamedHex", 1, "fw.hex", HexText(0x08000000, Counting(16)),
                   "These are release notes.\r\nNot a HEX file.\r\n",
                   "nodata.hex is not an Intel HEX file (line 1: \"These are release notes.\")"},
        NoDataCase{"K7310BinaryFile", 1, "fw.hex", HexText(0x08000000, Counting(16)),
                   std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0\x01\0\0\0\x40\x10\0\0\0\0\0\0"
                               "\x40\0\0\0\0\0\0\0 and more bytes of a program", 64),
                   "nodata.hex is not an Intel HEX file (line 1: \"?ELF?????????????\?>?????@???????@???????...\")"},
        // Past the Ethernet processor's range: in no processor's range.
        NoDataCase{"K7310DataOutsideEveryProcessor", 1, "fw.hex", HexText(0x08000000, Counting(16)),
                   HexText(0x08100000, Counting(16)), K7310Message},
        NoDataCase{"Trx5170lEndRecordOnly", 2, "fw.hex", HexText(0x000E0000, Counting(16)), ":00000001FF\r\n",
                   Trx5170Message},
        NoDataCase{"Trx5170lOnlyTheChecksumCells", 2, "fw.hex", HexText(0x000E0000, Counting(16)),
                   OnlyTheChecksumCells(), Trx5170Message},
        NoDataCase{"ParametersWithoutAParameterLine", 3, "par.txt", "Par.1: Scale type :2\r\n",
                   "Scale parameters\r\nno parameter here\r\nPar.0: not a number :1\r\n", ParametersMessage},
        NoDataCase{"ParametersEmptyFile", 3, "par.txt", "Par.1: Scale type :2\r\n", "", "nodata.txt is empty"}),
    [](const ::testing::TestParamInfo<NoDataCase>& param) { return std::string(param.param.Name); });

// A file with little but real data must not be refused. Other boxes may still appear, such as
// operation 3's warning about its parameter, so only the "holds no data" text is ruled out.
TEST_F(GuiTest, AFileWithDataInOneProcessorOrBesidesTheChecksumLoads) {
  struct Case {
    int Operation;
    std::string Text;
  };
  const Case cases[] = {{1, HexText(0x080A0000, Counting(4))},  // the Ethernet part alone
                        {2, HexText(0x000E0000 + 0x17FF0, Counting(1))},
                        {3, "Par.70000:1\r\n"}};  // skipped by the run, named by its own warning
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  // One window serves all three cases. OpenDownloadView restarts only when the operation changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Operation);
    TQtFormView& w = Widgets(OpenDownloadView(c.Operation));
    const std::string name = c.Operation == 3 ? "par.txt" : "fw.hex";
    WriteFile(name, c.Text);
    Dialogs.Messages.clear();
    Dialogs.OpenNames.push_back(Path(name));
    w.Button("bOpen")->click();
    for (const std::string& text : Dialogs.Texts())
      EXPECT_EQ(text.find("holds no data"), std::string::npos) << text;
    EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path(name));
  }
}

// A HEX or parameter file gives the same image and lines through Open
// whether its lines end in CR LF, LF or CR alone, and loads without a word.
TEST_F(GuiTest, OpenTakesLinesEndingInCrLfLfOrCrAlone) {
  struct Case {
    int Operation;
    const char* Name;
    std::string CrLfText;
  };
  // Operation 1's text fills two regions, 0x08000000 and 0x08080000, so the line endings are
  // checked across more than one block.
  const Case cases[] = {{1, "fw.hex", HexText(0x08000000, Counting(40, 3)) + HexText(0x08080000, Counting(20))},
                        {2, "fw.hex", HexText(0x000E0000, Counting(40, 5))},
                        {3, "par.txt", "Scale parameters\r\nPar.1: Scale type :2\r\n12:3\r\nPar.40: Filter :7\r\n"}};
  // Replaces each CR LF with end. Example: "A\r\nB\r\n" with "\n" finds 1 and adds "A\n", then
  // from 3 finds 4 and adds "B\n", and stops at 6 with "A\nB\n". The text must end in CR LF, as
  // every case does.
  auto withEnds = [](const std::string& crlf, const std::string& end) {
    std::string out;
    for (size_t at = 0, next; at < crlf.size(); at = next + 2) {
      next = crlf.find("\r\n", at);
      out += crlf.substr(at, next - at) + end;
    }
    return out;
  };
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  for (const Case& c : cases) {
    TQtFormView& w = Widgets(OpenDownloadView(c.Operation));
    TModelSwDl& swdl = Main->Logic().ModelRef().SwDl;
    std::vector<std::string> firstLines;
    std::vector<int32_t> firstImage;
    // CR LF runs first, so its load sets the lines and image that the LF and CR loads must match.
    for (const char* end : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(std::string(c.Name) + " operation " + std::to_string(c.Operation) +
                   (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
      WriteFile(c.Name, withEnds(c.CrLfText, end));
      Dialogs.Messages.clear();
      Dialogs.OpenNames.push_back(Path(c.Name));
      w.Button("bOpen")->click();
      EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text;
      const std::vector<std::string> lines = swdl.DataLines();
      std::vector<int32_t> image;
      // The image is read byte by byte from BaseAddress over UsedLength. Parameter files leave it
      // empty, which is why only the HEX operations require a non-empty first image.
      if (const auto hex = swdl.CurrentImage(); hex && c.Operation != 3) {
        for (int32_t a = 0; a < hex->UsedLength(); ++a) image.push_back(hex->ByteAt(hex->BaseAddress() + a));
      }
      EXPECT_GT(lines.size(), 1u);
      EXPECT_EQ(w.Memo("mHexFile")->Count(), static_cast<int>(lines.size()));
      if (firstLines.empty()) {
        firstLines = lines;
        firstImage = image;
        if (c.Operation != 3) {
          EXPECT_FALSE(image.empty());
        }
        continue;
      }
      EXPECT_EQ(lines, firstLines);
      EXPECT_EQ(image, firstImage);
    }
  }
}

TEST_F(GuiTest, LoadAnywayAnswersNoOnEnterAndAFileLoadedAnywayStaysMarked) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  // bad.hex carries a spoiled checksum, so Open asks before loading it, and the scripted mbYes
  // loads it anyway.
  WriteFile("bad.hex", WithBadChecksum(HexText(0x08000000, Counting(48, 7)), 3));
  WriteFile("good.hex", HexText(0x08000000, Counting(32)));

  Dialogs.OpenNames.push_back(Path("bad.hex"));
  Dialogs.Answers.push_back(mbYes);
  w.Button("bOpen")->click();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // Yes/No with No as default, so Enter in this question refuses the damaged file.
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
  EXPECT_EQ(w.Edit("eFileName")->text().toStdString(), Path("bad.hex") + " (damaged records)");
  // The mark belongs to the image: another operation and back still shows it.
  OpenDownloadView(2);
  // Operation 2 has no file loaded, so its name field is empty.
  EXPECT_TRUE(w.Edit("eFileName")->text().isEmpty());
  OpenDownloadView(1);
  EXPECT_EQ(Widgets(DownloadView()).Edit("eFileName")->text().toStdString(), Path("bad.hex") + " (damaged records)");

  // Loading a good file over the damaged one drops the mark.
  Dialogs.OpenNames.push_back(Path("good.hex"));
  Widgets(DownloadView()).Button("bOpen")->click();
  EXPECT_EQ(Widgets(DownloadView()).Edit("eFileName")->text().toStdString(), Path("good.hex"));
}

// The toolkit's box behind the seam: Enter presses the default button named.
TEST(QtMessageBox, EnterPressesTheDefaultButtonTheCallerNames) {
  struct Case {
    int Buttons;
    TMsgButton Default;
    TMsgButton Answer;
  };
  // With a default named, Enter gives that button. With mbNone, Enter must still answer: Yes for
  // Yes/No and OK for OK/Cancel.
  const Case cases[] = {{mbYes | mbNo, mbNo, mbNo}, {mbYes | mbNo, mbNone, mbYes}, {mbOK | mbCancel, mbNone, mbOK}};
  for (const Case& c : cases) {
    // Set only once Enter was sent, so a box that closed some other way fails the test.
    bool pressed = false;
    // Presses Enter in the box once it is up.
    std::function<void()> pressEnter = [&pressed, &pressEnter] {
      // MessageBox below blocks in a modal loop, so this lambda runs from timers inside it and
      // polls every 20 ms until a visible QMessageBox is up. It reschedules itself through the
      // reference, which stays valid because MessageBox returns before the loop iteration ends.
      QMessageBox* box = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible()) box = b;
      if (!box) {
        QTimer::singleShot(20, pressEnter);
        return;
      }
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &enter);
      pressed = true;
      // If Enter left the box open, rejecting it ends the modal loop, so the test fails on the
      // answer instead of hanging.
      if (box->isVisible()) box->reject();
    };
    QTimer::singleShot(20, pressEnter);
    TQtDialogs dialogs;
    const TMsgButton answer = dialogs.MessageBox("Load anyway?", "Warning", TMsgIcon::Warning, c.Buttons, c.Default);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(answer, c.Answer) << "buttons " << c.Buttons;
  }
}


}  // namespace
