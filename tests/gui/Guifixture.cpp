/*
 * Sets up the world each widget test runs in: a temporary folder as current directory, an INI file
 * named by QMSS_INI, the scripted dialogs, and a main window whose port is the pseudo-terminal.
 * StartMain must follow SetUp, since it writes the INI into that folder before the window reads
 * it. The view getters look up the logic's current view, and OpenDownloadView drives the combo
 * boxes as a user would, waiting for each restart. TearDown destroys the window first and then
 * undoes SetUp.
 */
#include "tests/gui/Guifixture.h"

#include <QComboBox>
#include <QDir>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qt/Commclos.h"
#include "desk/Framestart.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"
#include "tests/support/Eventloop.h"

void GuiTest::SetUp() {
  ASSERT_TRUE(Dir.isValid());
  ASSERT_TRUE(Pty.IsOpen());
  OldCurrentDir = QDir::currentPath();
  QDir::setCurrent(Dir.path());
  setenv("QMSS_INI", Path("QMScaleService.INI").c_str(), 1);
  SetDialogs(&Dialogs);
}

// The window goes before the dialogs, the INI variable and the current directory, because
// destroying it writes INI keys. Leftover scripted answers or names mean a dialog the test
// expected never came.
void GuiTest::TearDown() {
  DestroyMain();
  SetDialogs(nullptr);
  unsetenv("QMSS_INI");
  QDir::setCurrent(OldCurrentDir);
  EXPECT_TRUE(Dialogs.Answers.empty()) << "scripted answers left over";
  EXPECT_TRUE(Dialogs.OpenNames.empty()) << "scripted open names left over";
  EXPECT_TRUE(Dialogs.SaveNames.empty()) << "scripted save names left over";
}

void GuiTest::StartMain(const std::string& iniText, bool recordingChannels, bool completeIni) {
  std::string ini = iniText;
  // Example: "[CONFIG]\r\nCONNECTION=Serial\r\n" gains "\r\n[PORTS]\r\nCOM200=<slave>\r\n", and
  // since "[PORTS]" is not "PORT=", PORT=200 is then inserted at offset 10, just past
  // "[CONFIG]\r\n". Without a [CONFIG] section, a new one is put in front.
  if (completeIni && ini.find("[PORTS]") == std::string::npos) ini += "\r\n[PORTS]\r\nCOM200=" + Pty.SlavePath() + "\r\n";
  if (completeIni && ini.find("PORT=") == std::string::npos) {
    const size_t config = ini.find("[CONFIG]\r\n");
    if (config == std::string::npos)
      ini = "[CONFIG]\r\nPORT=200\r\n" + ini;
    else
      ini.insert(config + 10, "PORT=200\r\n");
  }
  WriteFile("QMScaleService.INI", ini);
  // Left empty when recordingChannels is false, so the device channels are used.
  TChannelFactory factory;
  if (recordingChannels)
    factory = [this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TRecordingChannel>(model, settings, Script);
    };
  Main = std::make_unique<TFMainVCL>(factory);
  // The widgets are clicked on the real clock, faster than a person clicks:
  // the settle time a caption needs is proved on the fake clock (tests/desk).
  Main->Logic().CaptionSettleMs = 0;
  // Main keeps only the raw pointer, so DestroyMain resets Main before Closing.
  Closing = std::make_unique<TCommClosing>();
  Main->SetCommClosing(Closing.get());
  QObject::connect(Main.get(), &TFMainVCL::Closed, [this] { ++ClosedSignals; });
  Main->show();
}

void GuiTest::DestroyMain() {
  Main.reset();
  Closing.reset();
}

// True once no restart is pending and the model's thread runs again.
bool GuiTest::WaitForRestart(int timeoutMs) {
  return RunUntil([this] { return !Main->Logic().RestartPending && Main->Logic().ModelRef().ThreadRunning(); }, timeoutMs);
}

TFrStart& GuiTest::StartView() {
  auto* view = dynamic_cast<TFrStart*>(Main->Logic().CurrentView());
  // Thrown, so that the test stops here with a failure rather than a crash.
  if (!view) throw std::runtime_error("the start view is not shown");
  return *view;
}

TFrSerSwDl& GuiTest::DownloadView() {
  auto* view = dynamic_cast<TFrSerSwDl*>(Main->Logic().CurrentView());
  // Thrown, so that the test stops here with a failure rather than a crash.
  if (!view) throw std::runtime_error("the download view is not shown");
  return *view;
}

TFrToolTotalHex& GuiTest::ToolView() {
  auto* view = dynamic_cast<TFrToolTotalHex*>(Main->Logic().CurrentView());
  // Thrown, so that the test stops here with a failure rather than a crash.
  if (!view) throw std::runtime_error("the total hex tool is not shown");
  return *view;
}

// Index 1 of the connection combo leads from the start view to the download view. The operation is
// picked only if the combo or the model differs from it, so asking for the current operation costs
// no restart.
TFrSerSwDl& GuiTest::OpenDownloadView(int operation) {
  if (!dynamic_cast<TFrSerSwDl*>(Main->Logic().CurrentView())) {
    Choose(Widgets(StartView()).Combo("cbConnectionType"), 1);
    EXPECT_TRUE(WaitForRestart());
  }
  TFrSerSwDl& view = DownloadView();
  QComboBox* box = Widgets(view).Combo("cbOperation");
  if (box->currentIndex() != operation || Main->Logic().ModelRef().SwDl.GetOperation() != operation) {
    Choose(box, operation);
    EXPECT_TRUE(WaitForRestart());
  }
  return view;
}

std::string GuiTest::Path(const std::string& name) const { return Dir.filePath(QString::fromStdString(name)).toStdString(); }

std::string GuiTest::ReadFile(const std::string& name) const {
  // A name starting with '/' is used as it stands; any other is taken inside the test folder.
  std::ifstream in(name.front() == '/' ? name : Path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void GuiTest::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream out(name.front() == '/' ? name : Path(name), std::ios::binary);
  out << text;
}

void GuiTest::Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, which Qt sends only on a user's pick, so it is
  // emitted by hand to reach the form's handler.
  emit box->activated(index);
}
