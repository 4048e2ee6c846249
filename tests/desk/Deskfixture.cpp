/*
 * Runs each desk test in a scratch folder whose INI file QMSS_INI names. Scripted dialogs and a
 * pump are set up for the fake-clock loop, and the pump drains pending work and then jumps to the
 * next timer. Start writes the INI and builds TFMain, whose channels are all TRecordingChannel
 * objects sharing Script. TearDown destroys the form before removing the pump and the dialogs,
 * returns to the old folder, and fails the test if any scripted dialog answer was never used.
 */
#include "tests/desk/Deskfixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "comm/Commthrd.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "desk/Frametooltotalhex.h"

DeskTest::DeskTest() : Loop(Clock) {}

void DeskTest::SetUp() {
  ASSERT_TRUE(Pty.IsOpen());
  OldFolder = std::filesystem::current_path().string();
  std::filesystem::current_path(Dir.Folder());
  setenv("QMSS_INI", Path("QMScaleService.INI").c_str(), 1);
  SetDialogs(&Dialogs);
  ApplicationStarted = true;
  // The restart timer (100 ms) expires as soon as it is the next thing to
  // happen.
  Pump = std::make_unique<TExtraPump>([this] {
    Loop.ProcessPending(0);
    Loop.AdvanceToNextTimer();
  });
}

void DeskTest::TearDown() {
  // The form goes first, while the pump and the dialogs it may still reach are in place.
  Destroy();
  Pump.reset();
  SetDialogs(nullptr);
  unsetenv("QMSS_INI");
  std::filesystem::current_path(OldFolder);
  EXPECT_TRUE(Dialogs.Answers.empty()) << "scripted answers left over";
  EXPECT_TRUE(Dialogs.OpenNames.empty()) << "scripted open names left over";
  EXPECT_TRUE(Dialogs.SaveNames.empty()) << "scripted save names left over";
}

void DeskTest::Start(const std::string& iniText) {
  std::string ini = iniText;
  // For "[CONFIG]\r\nCONNECTION=Serial\r\n", the code appends [PORTS] with COM200 mapped to the
  // pty, and then inserts PORT=200 just after the 10 characters of "[CONFIG]\r\n"; an empty text
  // gets a new [CONFIG] section in front.
  if (ini.find("[PORTS]") == std::string::npos) ini += "\r\n[PORTS]\r\nCOM200=" + Pty.SlavePath() + "\r\n";
  if (ini.find("PORT=") == std::string::npos) {
    const size_t config = ini.find("[CONFIG]\r\n");
    if (config == std::string::npos)
      ini = "[CONFIG]\r\nPORT=200\r\n" + ini;
    else
      ini.insert(config + 10, "PORT=200\r\n");
  }
  WriteFile("QMScaleService.INI", ini);
  // Every channel the model asks for records its traffic against the one shared Script.
  Form = std::make_unique<TFMain>(Side, Loop, [this](TModel& model, const CmConfig&, PortSettings* settings) {
    return std::make_unique<TRecordingChannel>(model, settings, Script);
  });
  Side.Form = Form.get();
}

void DeskTest::Destroy() {
  Side.Form = nullptr;
  Form.reset();
}

bool DeskTest::WaitForRestart() {
  // A restart has finished only when none is pending and the model's thread is running again.
  return RunUntil([this] { return !Form->RestartPending && Form->ModelRef().ThreadRunning(); }, 10000);
}

namespace {
template <class T>
T& Shown(TFMain& form, const char* what) {
  auto* view = dynamic_cast<T*>(form.CurrentView());
  // Throwing instead of returning null makes a test that expected another view fail with a message
  // naming it.
  if (!view) throw std::logic_error(std::string("the ") + what + " is not shown");
  return *view;
}
}  // namespace

TFrStart& DeskTest::StartView() { return Shown<TFrStart>(*Form, "start view"); }
TFrSerSwDl& DeskTest::DownloadView() { return Shown<TFrSerSwDl>(*Form, "download view"); }
TFrToolTotalHex& DeskTest::ToolView() { return Shown<TFrToolTotalHex>(*Form, "total hex tool"); }

void DeskTest::OpenFile(const std::string& name) {
  // The name is queued before the click so that the Open dialog answers it; the DownloadView call
  // throws if another view is shown.
  Dialogs.OpenNames.push_back(Path(name));
  DownloadView();
  View().Click("bOpen");
}

void DeskTest::AMomentLater() {
  Clock.AdvanceTo(Clock.Now() + std::chrono::milliseconds(Form->CaptionSettleMs));
  Loop.ProcessPending(0);
}

std::string DeskTest::ReadFile(const std::string& name) const {
  // A missing file reads as an empty string.
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void DeskTest::WriteFile(const std::string& name, const std::string& text) const {
  // Binary mode, so the INI's \r\n line ends are written exactly as given.
  std::ofstream out(Path(name), std::ios::binary);
  out << text;
}
