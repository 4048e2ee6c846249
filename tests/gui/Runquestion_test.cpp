// A question about a run that ends while it is up: Qt's box closes when the
// logic takes it back, and the main window takes "Abort download?" back by
// itself once the run has ended, so that no Yes acts on what follows.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "core/Model.h"
#include "desk/Dialogs.h"
#include "desk/Frameserswdl.h"
#include "qt/Qtdialogs.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"

namespace {

// The message box shown now; null when none is.
QMessageBox* ShownBox() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) return box;
  return nullptr;
}

// Qt's message boxes with the scripted file dialogs.
class TToolkitBoxes : public TQtDialogs {
 public:
  explicit TToolkitBoxes(TScriptedDialogs& files) : Files(files) {}
  bool OpenFile(const TFileDialogRequest& request, std::string& fileName) override {
    return Files.OpenFile(request, fileName);
  }

 private:
  TScriptedDialogs& Files;
};

}  // namespace

TEST(QtBoxCloser, TheLogicClosesTheBoxWithItsAnswer) {
  TQtDialogs dialogs;
  TBoxCloser closer;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = ShownBox() != nullptr;
    closer.Close(mbNo);
  });
  EXPECT_EQ(dialogs.MessageBox("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo, mbYes, &closer), mbNo);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closer.Closed());
  EXPECT_EQ(ShownBox(), nullptr);
  closer.Close(mbYes);  // after the box: nothing
  EXPECT_EQ(closer.Answer(), mbNo);

  TBoxCloser early;
  early.Close(mbNo);
  EXPECT_EQ(dialogs.MessageBox("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo, mbYes, &early), mbNo)
      << "taken back before it was up: never shown";
}

TEST_F(GuiTest, AnAbortQuestionOverARunThatEndsClosesItself) {
  TToolkitBoxes toolkit(Dialogs);
  SetDialogs(&toolkit);
  struct TRestore {
    TScriptedDialogs& Scripted;
    ~TRestore() { SetDialogs(&Scripted); }
  } restore{Dialogs};
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("fw.hex", HexText(0x08000000, Counting(64)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  w.Button("bDownload")->click();
  ASSERT_TRUE(Main->Logic().ModelRef().InTransfer());
  const std::vector<int> before = Script.Commands();

  bool asked = false;
  bool answeredByTest = false;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = ShownBox();
    asked = box && box->text() == "Abort download?";
    // The run ends by itself: the main window's watch sees it.
    Script.State = 1;
  });
  // Should the box stay, the test answers Yes to end the wait: what the
  // late click would have done shows then.
  QTimer safety;
  safety.setSingleShot(true);
  QObject::connect(&safety, &QTimer::timeout, [&] {
    if (QMessageBox* box = ShownBox()) {
      answeredByTest = true;
      box->button(QMessageBox::Yes)->click();
    }
  });
  safety.start(10000);
  w.Button("bDownload")->click();
  safety.stop();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(answeredByTest) << "the box stayed over the ended run";
  EXPECT_EQ(ShownBox(), nullptr);
  EXPECT_EQ(Script.Commands(), before) << "nothing aborted, nothing started";
  EXPECT_EQ(w.Button("bDownload")->text(), "Download");
}
