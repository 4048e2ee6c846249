// The working folder at start: one window per folder (a second one asks, and
// started keeps off the INI file and the log), a folder or a log that cannot
// be written said at once with the folder and the cause, About naming the
// right cause, and "Serial" without any port saying why.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "comm/Portaccess.h"
#include "desk/Abouttext.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "files/Fileio.h"
#include "files/Folderlock.h"
#include "files/Logfile.h"
#include "tests/desk/Deskfixture.h"

namespace {

const std::string Ini = "[CONFIG]\r\nCONNECTION=Serial\r\nPORT=200\r\n";

std::string Question(int process) {
  return "Another QMScaleService window is running in this folder (process " + std::to_string(process) +
         "). Start anyway?";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

class WorkFolderTest : public DeskTest {
 protected:
  // The folder as the first window holds it (this process stands in for it).
  void HoldFolder() { ASSERT_EQ(First.Claim(Dir.Folder()), TFolderLock::TClaim::Held); }
  TFolderLock First;
};

TEST_F(WorkFolderTest, ASecondWindowAsksWithNoAsTheDefaultAndNoStartsNothing) {
  HoldFolder();
  WriteFile("QMScaleService.INI", Ini);
  Dialogs.Answers = {mbNo};
  EXPECT_THROW(Form = std::make_unique<TFMain>(Side, Loop), TStartRefused);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, Question(CurrentProcessId()));
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
  EXPECT_EQ(ReadFile("QMScaleService.INI"), Ini);
  EXPECT_FALSE(std::filesystem::exists(Path("LOG.TXT")));
}

TEST_F(WorkFolderTest, ASecondWindowStartedWritesNeitherTheIniNorTheLogAndSaysSo) {
  HoldFolder();
  // The port is one the first window would hold: the second must not write
  // back whatever its probe found instead.
  Dialogs.Answers = {mbYes};
  Start("[CONFIG]\r\nCONNECTION=Serial\r\n");
  const std::string ini = ReadFile("QMScaleService.INI");
  ASSERT_EQ(Dialogs.Messages.size(), 2u);
  EXPECT_EQ(Dialogs.Messages[0].Text, Question(CurrentProcessId()));
  const TShownMessage& said = Dialogs.Messages[1];
  EXPECT_EQ(said.Caption, "Working folder");
  EXPECT_TRUE(Has(said.Text, "writes neither its settings (" + Path("QMScaleService.INI") + ") nor the log LOG.TXT"))
      << said.Text;
  EXPECT_TRUE(Form->SecondWindow());
  EXPECT_FALSE(Form->LogIsOpen());

  const std::string about = AboutText(*Form, "toolkit");
  const std::string cause = "another QMScaleService window runs in this folder (process " +
                            std::to_string(CurrentProcessId()) + ")";
  EXPECT_TRUE(Has(about, "Log file: " + Path("LOG.TXT") + " (not open: " + cause + "; this run writes no log)"))
      << about;
  EXPECT_TRUE(Has(about, "INI file: " + Path("QMScaleService.INI") + " (not written at exit: " + cause + ")"))
      << about;

  DownloadView().cbOperationChange(3);  // a change that would be written at exit
  ASSERT_TRUE(WaitForRestart());
  Destroy();
  EXPECT_EQ(ReadFile("QMScaleService.INI"), ini);
  EXPECT_FALSE(std::filesystem::exists(Path("LOG.TXT")));
}

TEST_F(WorkFolderTest, ALockLeftByACrashedWindowBlocksNothing) {
  // The file of a window that ended without letting go: no process holds
  // its lock any more.
  WriteFile(TFolderLock::FileName, "999999\n");
  Start(Ini);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_FALSE(Form->SecondWindow());
  EXPECT_TRUE(Form->LogIsOpen());
  EXPECT_EQ(ReadFile(TFolderLock::FileName), std::to_string(CurrentProcessId()) + "\n");
  // It is this window's now: another start asks.
  TFolderLock second;
  EXPECT_EQ(second.Claim(Dir.Folder()), TFolderLock::TClaim::HeldByOther);
  EXPECT_EQ(second.OtherProcess(), CurrentProcessId());
  Destroy();
  EXPECT_EQ(second.Claim(Dir.Folder()), TFolderLock::TClaim::Held) << "let go when the window ended";
}

TEST_F(WorkFolderTest, AFolderThatCannotBeWrittenIsSaidAtStartWithTheFolderAndTheCause) {
  // A folder nobody may write in, root included.
  std::string locked = Path("locked");
  if (geteuid() == 0) {
    locked = "/sys";
  } else {
    std::filesystem::create_directory(locked);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  TFolderLock probe;
  if (probe.Claim(locked) != TFolderLock::TClaim::NotWritable) GTEST_SKIP() << "no folder here that cannot be written";
  WriteFile("QMScaleService.INI", Ini + "[PORTS]\r\nCOM200=" + Pty.SlavePath() + "\r\n");
  std::filesystem::current_path(locked);
  Form = std::make_unique<TFMain>(Side, Loop, [this](TModel& model, const CmConfig&, PortSettings* settings) {
    return std::make_unique<TRecordingChannel>(model, settings, Script);
  });
  Side.Form = Form.get();

  ASSERT_EQ(Dialogs.Messages.size(), 1u) << "one box";
  const TShownMessage& box = Dialogs.Messages[0];
  EXPECT_EQ(box.Caption, "Working folder");
  EXPECT_EQ(box.Buttons, mbOK);
  EXPECT_TRUE(Has(box.Text, "The working folder\n" + locked + "\ncannot be written (Permission denied)")) << box.Text;
  EXPECT_TRUE(Has(box.Text, "This window runs without a log (LOG.TXT)")) << box.Text;
  EXPECT_FALSE(Form->LogIsOpen());
  EXPECT_FALSE(Form->SecondWindow());
  EXPECT_TRUE(Has(AboutText(*Form, "toolkit"),
                  "(not open: the folder cannot be written: Permission denied; this run writes no log)"));
  // It runs on, and its settings are kept.
  DownloadView().cbOperationChange(3);
  ASSERT_TRUE(WaitForRestart());
  Destroy();
  EXPECT_TRUE(Has(ReadFile("QMScaleService.INI"), "OPERATION=Parameters from PC to device"));
  if (geteuid() != 0)
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
}

TEST_F(WorkFolderTest, ALogHeldByAnotherProgramIsSaidAtStart) {
  TLogFile held;  // a qmss run in the same folder holds it
  ASSERT_TRUE(held.Open(Path("LOG.TXT")));
  Start(Ini);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  const TShownMessage& box = Dialogs.Messages[0];
  EXPECT_TRUE(Has(box.Text, "The log LOG.TXT in the working folder\n" + Dir.Folder() +
                                "\ncannot be written (another program holds it)"))
      << box.Text;
  EXPECT_TRUE(Has(box.Text, "Close the program that holds it")) << box.Text;
  EXPECT_TRUE(Has(AboutText(*Form, "toolkit"), "(not open: another program holds it; this run writes no log)"));
  EXPECT_FALSE(Form->SecondWindow()) << "the folder itself is this window's";
}

// "Serial" when no port opens: the user's permission when the devices are
// there but closed to this user, else the adapter.
TEST_F(WorkFolderTest, SerialWithoutAnyPortNamesThePermissionOrTheAdapter) {
  struct Restore {
    ~Restore() { SetSerialAccessCheck(nullptr); }
  } restore;
  std::string ports = "[PORTS]\r\n";
  for (int n = 1; n <= 256; ++n) ports += "COM" + std::to_string(n) + "=/nonexistent/tty\r\n";
  for (const bool denied : {true, false}) {
    SCOPED_TRACE(denied ? "denied" : "no adapter");
    SetSerialAccessCheck([denied] { return denied; });
    Start("[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\nSERIALHINTSHOWN=1\r\n" + ports);
    Dialogs.Messages.clear();
    StartView().cbConnectionTypeChange(1);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    const std::string& text = Dialogs.Messages[0].Text;
    if (denied) {
      EXPECT_TRUE(Has(text, "this user may not open the serial ports")) << text;
      EXPECT_TRUE(Has(text, "dialout")) << text;
      EXPECT_FALSE(Has(text, "Connect the adapter")) << text;
    } else {
      EXPECT_EQ(text, "No serial port could be opened. Connect the adapter, then choose \"Serial\" again.");
    }
    ASSERT_TRUE(WaitForRestart());
    Destroy();
  }
}
