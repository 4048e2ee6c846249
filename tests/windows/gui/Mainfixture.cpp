/*
 * Gives each main-window test its own scratch folder as the current directory and its own INI path
 * through QMSS_INI. It installs scripted dialogs and a message pump that lets the form's
 * PreTranslate consume keys first. Start writes the INI and builds the form, whose channels are
 * all TRecordingChannel over the shared Script. TearDown undoes SetUp in reverse: it drops the
 * form before the pump and dialogs it may still use, then restores the folder.
 */
#include "tests/windows/gui/Mainfixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/Commthrd.h"
#include "desk/Dialogs.h"
#include "desk/Mainform.h"
#include "win/Winhostloop.h"

void MainWindowTest::SetUp() {
  OldFolder = std::filesystem::current_path().string();
  std::filesystem::current_path(Dir.Folder());
  _putenv_s("QMSS_INI", Dir.File("QMScaleService.INI").c_str());
  // Takes the number after the first three characters, so COM7 gives 7. Without the variable
  // FilePort stays 0.
  if (const char* com = std::getenv("QMSS_TEST_COM_FILE")) FilePort = std::atoi(com + 3);
  SetDialogs(&Dialogs);
  ApplicationStarted = true;
  // The message loop of the program, served while a test waits.
  Pump = std::make_unique<TExtraPump>([this] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // Form is null before Start and after Destroy. A message PreTranslate handles, such as a
      // shortcut or dialog key, is not dispatched.
      if (Form && Form->PreTranslate(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  });
}

void MainWindowTest::TearDown() {
  // The form goes first, while the pump and the dialogs seam it may call still exist.
  Destroy();
  Pump.reset();
  SetDialogs(nullptr);
  std::filesystem::current_path(OldFolder);
  EXPECT_TRUE(Dialogs.Answers.empty()) << "scripted answers left over";
}

void MainWindowTest::Start(const std::string& iniText) {
  std::string ini = iniText;
  if (ini.find("PORT=") == std::string::npos) {
    const std::string port = "PORT=" + std::to_string(FilePort) + "\r\n";
    // Ten is the length of the section header, so PORT becomes its first key. For example,
    // "[CONFIG]\r\nCONNECTION=None\r\n" with FilePort 3 becomes
    // "[CONFIG]\r\nPORT=3\r\nCONNECTION=None\r\n".
    const size_t config = ini.find("[CONFIG]\r\n");
    if (config == std::string::npos)
      ini = "[CONFIG]\r\n" + port + ini;
    else
      ini.insert(config + 10, port);
  }
  // Binary mode writes the \r\n pairs unchanged.
  std::ofstream(Dir.File("QMScaleService.INI"), std::ios::binary) << ini;
  Form = std::make_unique<TFMainVCL>(AppHostLoop(), [this](TModel& model, const CmConfig&, PortSettings* settings) {
    return std::make_unique<TRecordingChannel>(model, settings, Script);
  });
  Form->OnClosed = [this] { ++Closes; };
  // Clicked by program, faster than a person: the settle time of a new
  // caption is proved on the fake clock (tests/desk).
  Form->Logic().CaptionSettleMs = 0;
}

void MainWindowTest::Destroy() { Form.reset(); }

bool MainWindowTest::WaitForRestart() {
  return RunUntil([this] { return !Form->Logic().RestartPending && Form->Logic().ModelRef().ThreadRunning(); }, 10000);
}

HWND MainWindowTest::ShownView() const {
  // Replaced views stay as hidden children until a later switch, so the first shown child in
  // z-order is the current view.
  for (HWND child = GetWindow(Form->ClientArea(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsShown(child)) return child;
  return nullptr;
}

HWND MainWindowTest::ViewControl(const std::string& name) const {
  HWND view = ShownView();
  if (!view) throw std::runtime_error("no view is shown");
  return Control(view, name);
}

void MainWindowTest::WhileModal(std::function<void()> action) { AppHostLoop().Post(std::move(action)); }

void MainWindowTest::Choose(const std::string& item) {
  ChooseCommand(Form->Handle(), Form->Menu().CommandId(item));
}

std::string MainWindowTest::ReadFile(const std::string& name) const {
  std::ifstream in(Dir.File(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
