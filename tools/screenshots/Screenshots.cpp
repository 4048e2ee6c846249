// The screenshot run (make screenshots): the desktop app's windows on a
// private INI file and folder, served by a channel that only poses (no
// device), driven through the menus, buttons and dialogs a technician uses,
// and captured from the screen after each step. On an X server it also reads
// back the window titles the server holds, which must be the exact captions.
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "qt/Aboutbox.h"
#include "qt/Qtdialogs.h"
#include "qt/Formdialog.h"
#include "qt/Mainformvcl.h"
#include "qt/Startup.h"
#include "desk/Mainform.h"
#include "comm/Channelcodes.h"
#include "comm/Commbase.h"
#include "comm/Commthrd.h"
#include "core/Model.h"
#include "comm/K7310map.h"
#include "comm/Runstatus.h"
#include "core/Operations.h"
#include "desk/Framedevice.h"
#include "desk/Framerunhistory.h"
#include "desk/Framestart.h"
#include "desk/Frameserswdl.h"
#include "desk/Frametooltotalhex.h"
#include "qt/Formview.h"
#include "qt/Radiogroup.h"
#include "qt/Viewsides.h"

namespace {

// What the posing channel shows; set by the run between captures.
struct TPose {
  int State = 1;
  std::string StateText;
  std::string AddressText;
  std::string UnitText;
  CmRunStatus Run;  // what the progress bar shows
  bool Changed = false;
  // The device sends bytes whenever it is asked how many came; silent, it
  // stops (the run supervisor then gives the run up).
  bool Talking = true;
  uint64_t Bytes = 0;
};
TPose Pose;

class TPosingChannel : public CmBase {
 public:
  TPosingChannel(TModel& model, PortSettings* settings) : CmBase(model, settings) { Status().Medium = "Serial"; }
  void Open(CmConfig* config) override { Config = config; }
  void Step() override {}
  uint64_t BytesReceived() const override { return Pose.Talking ? ++Pose.Bytes : Pose.Bytes; }
  // A stop (Abort, or a run given up) leaves the channel ready.
  void Command(int code) override {
    if (code != CmCommand::Stop || Pose.State < CmState::FirstBusy) return;
    Pose.State = CmState::Ready;
    Pose.Run = {};
    Pose.StateText = "Ready for download";
    Pose.AddressText.clear();
    Pose.UnitText.clear();
    Pose.Changed = true;
  }
  void UpdateStatus() override {
    Model.SwDl.SetRunStatus(Pose.Run);
    Model.SwDl.StateText.Set(Pose.StateText);
    Model.SwDl.AddressText.Set(Pose.AddressText);
    Model.SwDl.UnitText.Set(Pose.UnitText);
    if (Pose.Changed) {
      Pose.Changed = false;
      Model.Host().ViewStateChanged();
    }
  }
  int GetState() override { return Pose.State; }
};

// The dialogs answered without a user: file dialogs take the next queued
// name, questions are answered Yes (or OK); every box is reported on stderr.
// A box asked for with ShowNextBox is shown for real and captured.
class TUnattendedDialogs : public TDialogs {
 public:
  TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon, int buttons,
                        TMsgButton defaultButton = mbNone, TBoxCloser* closer = nullptr) override {
    std::fprintf(stderr, "screenshots: message \"%s\" (%s)\n", text.c_str(), caption.c_str());
    if (BoxShot) {
      // Captured once up, then closed with its default button.
      QTimer::singleShot(600, [shot = std::move(BoxShot)] {
        for (QWidget* top : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            shot(box);
            box->accept();
            return;
          }
      });
      BoxShot = nullptr;
      return Toolkit.MessageBox(text, caption, icon, buttons, defaultButton, closer);
    }
    return buttons & mbYes ? mbYes : mbOK;
  }
  bool OpenFile(const TFileDialogRequest&, std::string& fileName) override { return Next(fileName); }
  bool SaveFile(const TFileDialogRequest&, std::string& fileName) override { return Next(fileName); }
  void Beep() override {}

  std::deque<std::string> Names;
  // Called with the next box while it is shown.
  std::function<void(QWidget*)> BoxShot;

 private:
  TQtDialogs Toolkit;
  bool Next(std::string& fileName) {
    if (Names.empty()) return false;
    fileName = Names.front();
    Names.pop_front();
    return true;
  }
};

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void SetPose(int state, std::string stateText, std::string address = {}, std::string unit = {},
             CmRunStatus run = {}) {
  Pose.Run = run;
  Pose.State = state;
  Pose.StateText = std::move(stateText);
  Pose.AddressText = std::move(address);
  Pose.UnitText = std::move(unit);
  Pose.Changed = true;
  Pump(300);
}

bool Capture(QWidget* window, const QString& file) {
  window->raise();
  window->activateWindow();
  Pump(400);
  QPixmap shot;
  if (QScreen* screen = window->screen()) shot = screen->grabWindow(window->winId());
  if (shot.isNull()) shot = window->grab();
  const bool ok = shot.save(file, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
  return ok;
}

// The window with a box over it, as the screen shows them.
bool CaptureWithBox(QWidget* window, QWidget* box, const QString& file) {
  Pump(200);
  const QRect area = window->frameGeometry().united(box->frameGeometry());
  QPixmap shot;
  if (QScreen* screen = window->screen()) shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  const bool ok = !shot.isNull() && shot.save(file, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.toLocal8Bit().constData());
  return ok;
}

// An Intel HEX file of the given data at a flash address, 16 bytes a record,
// with an extended linear address record; cells marked -1 are left out.
void WriteHexFile(const std::string& name, uint32_t address, const std::vector<int>& bytes) {
  std::ofstream out(name, std::ios::binary);
  auto record = [&out](int type, uint16_t offset, const std::vector<uint8_t>& data) {
    char text[16];
    unsigned sum = static_cast<unsigned>(data.size()) + (offset >> 8) + (offset & 0xFF) + static_cast<unsigned>(type);
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(data.size()), offset, type);
    out << text;
    for (uint8_t b : data) {
      std::snprintf(text, sizeof text, "%02X", b);
      out << text;
      sum += b;
    }
    std::snprintf(text, sizeof text, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    out << text << "\r\n";
  };
  record(4, 0, {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)});
  for (size_t i = 0; i < bytes.size(); i += 16) {
    std::vector<uint8_t> data;
    size_t first = i;
    for (size_t k = i; k < std::min(bytes.size(), i + 16); ++k) {
      if (bytes[k] < 0) {
        if (!data.empty()) record(0, static_cast<uint16_t>((address & 0xFFFF) + first), data);
        data.clear();
        first = k + 1;
        continue;
      }
      data.push_back(static_cast<uint8_t>(bytes[k]));
    }
    if (!data.empty()) record(0, static_cast<uint16_t>((address & 0xFFFF) + first), data);
  }
  record(5, 0, {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16), 0x01, 0x31});
  record(1, 0, {});
}

// Firmware-like bytes: a vector table, code, a gap of empty cells.
std::vector<int> SampleImage(size_t length, unsigned seed) {
  std::vector<int> bytes(length);
  unsigned x = seed;
  for (size_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<int>((x >> 16) & 0xFF);
  }
  for (size_t i = 0x123; i < std::min(length, size_t{0x160}); ++i) bytes[i] = -1;
  return bytes;
}

void WriteText(const std::string& name, const std::vector<std::string>& lines) {
  std::ofstream out(name, std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
}

const std::vector<std::string> ParameterLines = {
    "Scale parameters, exported 2009-11-16",
    "Par.1: Scale type :2",
    "Par.2: Decimal point :3",
    "Par.3: Division :5",
    "Par.5: Capacity :60000",
    "Par.8: Filter :4",
    "Par.12: Zero tracking :3",
    "Par.13: Zero range :2",
    "Par.20: Motion band :1",
    "Par.21: Motion time :10",
    "Par.30: Baud rate :9600",
    "Par.31: Address :1",
};

// A user's pick in a combo box: selects the entry and fires its handler.
void Choose(QComboBox* box, int index) {
  box->setCurrentIndex(index);
  emit box->activated(index);
}

bool WaitForRestart(TFMainVCL& main) {
  return PumpUntil([&main] { return !main.Logic().RestartPending && main.Logic().ModelRef().ThreadRunning(); });
}

// The title the X server holds for a window (what a window manager shows),
// read with xprop; empty when that cannot be done (no X server, no xprop).
QString ServerTitle(QWidget* window) {
  if (QGuiApplication::platformName() != "xcb" || QStandardPaths::findExecutable("xprop").isEmpty()) return {};
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window->winId()), "-notype", "_NET_WM_NAME"});
  if (!xprop.waitForFinished(5000)) return {};
  // _NET_WM_NAME = "Configuration"
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  const int quote = out.indexOf('"');
  return quote < 0 ? QString() : out.mid(quote + 1, out.lastIndexOf('"') - quote - 1);
}

// Counts a failure when the X server shows another title than the caption.
int CheckTitle(QWidget* window, const QString& caption) {
  const QString title = ServerTitle(window);
  if (title.isEmpty()) {
    std::printf("title of \"%s\" not checked (no X server or no xprop)\n", caption.toLocal8Bit().constData());
    return 0;
  }
  const bool ok = title == caption;
  std::printf("%s title \"%s\"%s\n", ok ? "exact" : "WRONG", title.toLocal8Bit().constData(),
              ok ? "" : (" instead of \"" + caption + "\"").toLocal8Bit().constData());
  return ok ? 0 : 1;
}

// Opens a modal window from a menu item and captures it once shown; close
// ends it.
int CaptureModal(QAction* item, const std::function<QDialog*()>& dialog, const QString& file,
                 const QString& caption) {
  int failures = 0;
  bool shown = false;
  QTimer::singleShot(600, [&] {
    if (QDialog* d = dialog()) {
      shown = true;
      failures += !Capture(d, file);
      failures += CheckTitle(d, caption);
      d->reject();
    }
  });
  item->trigger();
  if (!shown) std::printf("FAILED %s: the window did not open\n", file.toLocal8Bit().constData());
  return failures + !shown;
}

// A check of the device view: its button clicked, its run posed (the part
// and phase given), what the channel found filled in, and the run done; the
// view is captured once the port is back with the download channel.
// mid: a capture while the run is under way, before it is done.
int PoseCheck(TFMainVCL& main, const char* button, CmRunStatus running, const std::function<void(TFrDevice&)>& found,
              const QString& file, const QString& mid = {}) {
  auto* view = dynamic_cast<TFrDevice*>(main.Logic().CurrentView());
  if (!view) {
    std::printf("FAILED %s: the device check is not shown\n", file.toLocal8Bit().constData());
    return 1;
  }
  int failures = 0;
  Widgets(*view).Button(button)->click();
  WaitForRestart(main);
  SetPose(14, "Reading", "", running.Part >= 0 ? K7310Processors[running.Part].Name : "", running);
  if (!mid.isEmpty()) failures += !Capture(&main, mid);
  found(*view);
  CmRunStatus done;
  done.Phase = CmPhase::Done;
  done.CompletedRuns = 1;
  SetPose(1, "Ready", {}, {}, done);
  if (!PumpUntil([view] { return view->Running() == TFrDevice::TCheck::None; }, 5000)) {
    std::printf("FAILED %s: the check did not end\n", file.toLocal8Bit().constData());
    return failures + 1;
  }
  WaitForRestart(main);
  SetPose(1, "Ready for download");
  return failures + !Capture(&main, file);
}

int DeviceCheckShots(TFMainVCL& main, TUnattendedDialogs& dialogs, const std::string& dir, const QString& out) {
  main.Logic().ModelRef().SetLookChannelFactory([](TModel& model, const CmConfig&, PortSettings* settings) {
    return std::make_unique<TPosingChannel>(model, settings);
  });
  main.Menus().Action("MIViewDevice")->trigger();
  int failures = 0;
  CmRunStatus reading;
  reading.Phase = CmPhase::Transferring;
  reading.Part = 0;
  // Identify: three processors answer; the ethernet processor is not fitted.
  failures += PoseCheck(main, "bIdentify", reading, [](TFrDevice& view) {
    CmK7310Job& job = *view.K7310Job();
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      CmK7310Unit& unit = job.Units[p];
      unit.Wanted = true;
      if (p == 3) {
        unit.Silence = CmSilence::NoAnswer;
        continue;
      }
      unit.Answered = unit.Identified = true;
      unit.BootVersion = 0x31;
      unit.VersionByte = 0x10;
      unit.ProductId = p == 0 ? 0x414 : 0x440;
    }
  }, out + "/device-identify.png");
  // Back up: under way in the display, then the file written.
  dialogs.Names.push_back(dir + "/BACKUP-20261214-093005.hex");
  CmRunStatus backingUp;
  backingUp.Phase = CmPhase::Transferring;
  backingUp.Part = 1;
  backingUp.DoneUnits = 24576;
  backingUp.TotalUnits = K7310Processors[1].RangeSize;
  failures += PoseCheck(main, "bBackUp", backingUp, [](TFrDevice& view) {
    CmK7310Job& job = *view.K7310Job();
    const size_t used[K7310ProcessorCount] = {0x2400, 0x900, 0x600, 0x700};
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      CmK7310Unit& unit = job.Units[p];
      unit.Wanted = unit.Answered = unit.Complete = true;
      const std::vector<int> sample = SampleImage(used[p], static_cast<unsigned>(p + 1));
      unit.Flash.assign(static_cast<size_t>(K7310Processors[p].RangeSize), 0xFF);
      for (size_t i = 0; i < sample.size(); ++i)
        if (sample[i] >= 0) unit.Flash[i] = static_cast<uint8_t>(sample[i]);
      unit.Length = static_cast<int32_t>(unit.Flash.size());
    }
  }, out + "/device-backup.png", out + "/device-running.png");
  // Verify: the main processor equal, the display differs.
  dialogs.Names.push_back(dir + "/Tmain_v12.hex");
  failures += PoseCheck(main, "bVerify", reading, [](TFrDevice& view) {
    CmK7310Job& job = *view.K7310Job();
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      CmK7310Unit& unit = job.Units[p];
      unit.Wanted = unit.Answered = unit.Complete = true;
    }
    job.Units[1].FirstDifference = 0x804;
    job.Units[1].Differences = 12;
  }, out + "/device-verify.png");
  // Compare: two values differ.
  dialogs.Names.push_back(dir + "/scale.txt");
  CmRunStatus comparing;
  comparing.Phase = CmPhase::Transferring;
  comparing.DoneUnits = 4;
  comparing.TotalUnits = 11;
  failures += PoseCheck(main, "bCompare", comparing, [](TFrDevice& view) {
    *view.DeviceValues() = {{1, "2"}, {2, "3"}, {3, "5"}, {5, "30000"}, {8, "4"}, {12, "2"},
                            {13, "2"}, {20, "1"}, {21, "10"}, {30, "9600"}, {31, "1"}};
  }, out + "/device-compare.png");
  Widgets(*main.Logic().CurrentView()).Button("bClose")->click();
  WaitForRestart(main);
  return failures;
}

int RunScreenshots(const QString& folder) {
  const QString out = QDir(folder).absolutePath();
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "screenshots: cannot create %s\n", folder.toLocal8Bit().constData());
    return 1;
  }
  QTemporaryDir work;
  if (!work.isValid()) return 1;
  const std::string dir = work.path().toStdString();
  QDir::setCurrent(work.path());  // LOG.TXT and CPSTORE.TXT go there
  // A pseudo-terminal stands in for the serial port COM1, so that the port
  // probe and the settings dialog find one.
  int master = -1;
  int slave = -1;
  char slaveName[256] = {};
  if (openpty(&master, &slave, slaveName, nullptr, nullptr) != 0) {
    std::fprintf(stderr, "screenshots: no pseudo-terminal\n");
    return 1;
  }
  ::close(slave);
  // The K7310 download at 115200 baud: a device silent in the middle is
  // given up after 10 s.
  WriteText(dir + "/QMScaleService.INI", {"[CONFIG]", "CONNECTION=None", "PORT=1", "TOOLMENU=1",
                                          "OPERATION=None", "[PORTS]", std::string("COM1=") + slaveName,
                                          "[Software Download - K7310]", "BAUDRATE=115200"});
  qputenv("QMSS_INI", QByteArray::fromStdString(dir + "/QMScaleService.INI"));

  WriteHexFile(dir + "/main_v12.hex", 0x08000000, SampleImage(0x2400, 1));
  WriteHexFile(dir + "/main_v13.hex", 0x08000000, SampleImage(0x2600, 5));
  WriteHexFile(dir + "/display_v3.hex", 0x08000000, SampleImage(0x900, 2));
  WriteHexFile(dir + "/lccomm_v2.hex", 0x08000000, SampleImage(0x600, 3));
  WriteHexFile(dir + "/ethernet_v5.hex", 0x08000000, SampleImage(0x700, 4));
  WriteText(dir + "/scale.txt", ParameterLines);
  WriteHexFile(dir + "/trx5170l.hex", 0x000E0000, SampleImage(0x16000, 6));
  // Runs of the days before, as the working folder's run record holds them;
  // the runs below follow them.
  WriteText(dir + "/RUNS.JSONL",
            {R"({"time":"2026-12-10T09:12:44+01:00","station":"service-laptop","port":"COM7","operation":"download k7310","file":"/home/tech/fw/Tmain_v11.hex","sha256":"5d41402abc4b2a76b9719d911017c592ae7a8c2b5e1f3d4c6b7a8e9f0a1b2c3d","image_sha256":"2c26b46b68ffc68ff99b453c1d30413413422d706483bfa0f98a5e886266e7ae","outcome":"verified","bytes":10403,"seconds":14.2,"cause":""})",
             R"({"time":"2026-12-10T09:31:02+01:00","station":"service-laptop","port":"COM7","operation":"params send","file":"/home/tech/fw/scale.txt","sha256":"7d865e959b2466918c9863afca942d0fb89d7c9ac0c99bafc3749504ded97730","image_sha256":"","outcome":"done","bytes":412,"seconds":3.1,"cause":""})",
             R"({"time":"2026-12-11T14:05:37+01:00","station":"service-laptop","port":"COM3","operation":"download k7310","file":"/home/tech/fw/Tmain_v12.hex","sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","image_sha256":"fcde2b2edba56bf408601fb721fe9b5c338d10ee429ea04fae5511b68fbf8fb9","outcome":"failed","bytes":2816,"seconds":42.0,"cause":"the device stopped answering at Display 28%: check the cable and the power; the device holds an incomplete firmware"})",
             R"({"time":"2026-12-11T14:09:15+01:00","station":"service-laptop","port":"COM3","operation":"download k7310","file":"/home/tech/fw/Tmain_v12.hex","sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","image_sha256":"fcde2b2edba56bf408601fb721fe9b5c338d10ee429ea04fae5511b68fbf8fb9","outcome":"verified","bytes":10403,"seconds":14.6,"cause":""})"});

  TUnattendedDialogs dialogs;
  SetDialogs(&dialogs);
  int failures = 0;
  {
    TFMainVCL main([](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TPosingChannel>(model, settings);
    });
    ApplicationStarted = true;
    // Clicked by program, faster than a person clicks.
    main.Logic().CaptionSettleMs = 0;
    main.show();
    Pump(500);
    TModel& model = main.Logic().ModelRef();

    SetPose(1, "");
    failures += !Capture(&main, out + "/start.png");
    failures += CheckTitle(&main, TFMain::Caption);

    failures += CaptureModal(main.Menus().Action("MIHelpAbout"), [&main] { return main.AboutBox(); },
                             out + "/about.png", "About");

    // The total hex tool: four parts loaded with their buttons, combined,
    // saved.
    main.Menus().Action("MITotalHexFile")->trigger();
    {
      TQtFormView& w = Widgets(*dynamic_cast<TFrToolTotalHex*>(main.Logic().CurrentView()));
      const std::pair<QPushButton*, const char*> parts[] = {{w.Button("bLoadMain"), "main_v12.hex"},
                                                            {w.Button("bLoadDisp"), "display_v3.hex"},
                                                            {w.Button("bLoadLcComm"), "lccomm_v2.hex"},
                                                            {w.Button("bLoadEthernet"), "ethernet_v5.hex"}};
      for (const auto& [button, name] : parts) {
        dialogs.Names.push_back(dir + "/" + name);
        button->click();
      }
      w.Button("BCombine")->click();
      dialogs.Names.push_back(dir + "/Tmain_v12.hex");
      w.Button("BSave")->click();
    }
    failures += !Capture(&main, out + "/totalhex.png");

    // Back through View, Software download to the start view, then "Serial"
    // and the K7310 download in the view's combo boxes.
    main.Menus().Action("MIViewSwDl")->trigger();
    WaitForRestart(main);
    Choose(Widgets(*main.Logic().CurrentView()).Combo("cbConnectionType"), 1);
    WaitForRestart(main);
    TQtFormView* w = &Widgets(*dynamic_cast<TFrSerSwDl*>(main.Logic().CurrentView()));
    Choose(w->Combo("cbOperation"), 1);
    WaitForRestart(main);
    SetPose(1, "Ready for download");
    dialogs.Names.push_back(dir + "/Tmain_v12.hex");
    w->Button("bOpen")->click();
    SetPose(1, "Ready for download");
    failures += !Capture(&main, out + "/download.png");
    // The settings dialog of the K7310 download: its rate and parity.
    failures += CaptureModal(main.Menus().Action("MIViewSettings"), [&main] { return main.OpenDialog(); },
                             out + "/settings-baudrate.png", "Configuration");

    // The first connect: the scale is not switched on yet.
    Pose.Talking = false;
    w->Button("bDownload")->click();
    {
      CmRunStatus connecting;
      connecting.Phase = CmPhase::Connecting;
      connecting.Part = 0;
      SetPose(4, "Connecting", "", K7310Processors[0].Name, connecting);
      Pump(2300);
    }
    failures += !Capture(&main, out + "/download-connecting.png");
    Pose.Talking = true;
    {
      CmRunStatus writing;
      writing.Phase = CmPhase::Transferring;
      writing.Part = 0;
      writing.DoneUnits = 5632;
      const K7310Processor& mainPart = K7310Processors[0];
      writing.TotalUnits = model.SwDl.CurrentImage()->BlockLength(mainPart.RangeStart, mainPart.RangeSize);
      SetPose(14, "Downloading", "5632", mainPart.Name, writing);
    }
    failures += !Capture(&main, out + "/download-running.png");
    // Past the main processor: the connect of the display, in the middle of
    // the run.
    {
      CmRunStatus verifying;
      verifying.Phase = CmPhase::Verifying;
      verifying.Part = 0;
      const K7310Processor& mainPart = K7310Processors[0];
      verifying.TotalUnits = model.SwDl.CurrentImage()->BlockLength(mainPart.RangeStart, mainPart.RangeSize);
      verifying.DoneUnits = verifying.TotalUnits;
      SetPose(25, "Verifying", "", mainPart.Name, verifying);
      CmRunStatus connecting;
      connecting.Phase = CmPhase::Connecting;
      connecting.Part = 1;
      SetPose(4, "Connecting", "", K7310Processors[1].Name, connecting);
    }
    failures += !Capture(&main, out + "/download-midrun-connect.png");

    // The tool is out of reach while the download runs; once it has ended
    // the tool opens with the parts and total of before.
    main.Menus().Action("MITotalHexFile")->trigger();
    if (!dynamic_cast<TFrSerSwDl*>(main.Logic().CurrentView()) || main.Menus().Action("MITotalHexFile")->isEnabled()) {
      std::printf("FAILED: Tools, Total Hex File is offered while the download runs\n");
      ++failures;
    }
    SetPose(1, "Download done. Ready for new download");
    PumpUntil([&main] { return main.Menus().Action("MITotalHexFile")->isEnabled(); }, 2000);
    main.Menus().Action("MITotalHexFile")->trigger();
    failures += !Capture(&main, out + "/totalhex-after-transfer.png");

    // Another Main file after Combine: the total shown is marked as made
    // before it, and Save refuses it.
    {
      TQtFormView& tool = Widgets(*dynamic_cast<TFrToolTotalHex*>(main.Logic().CurrentView()));
      dialogs.Names.push_back(dir + "/main_v13.hex");
      tool.Button("bLoadMain")->click();
      tool.Radio("rgDisplay")->SetItemIndex(4);
      tool.Radio("rgDisplay")->OnClick();
      bool shown = false;
      dialogs.BoxShot = [&](QWidget* box) {
        shown = true;
        failures += !CaptureWithBox(&main, box, out + "/totalhex-stale-save.png");
      };
      tool.Button("BSave")->click();
      if (!shown) {
        std::printf("FAILED totalhex-stale-save.png: no box\n");
        ++failures;
      }
    }
    main.Menus().Action("MIViewSwDl")->trigger();
    WaitForRestart(main);
    w = &Widgets(*dynamic_cast<TFrSerSwDl*>(main.Logic().CurrentView()));

    // A device that goes quiet in the middle of the display: the run is
    // given up within the stall limit, and the bar says where and what that
    // left in the device.
    SetPose(1, "Ready for download");
    w->Button("bDownload")->click();
    {
      const K7310Processor& display = K7310Processors[1];
      CmRunStatus writing;
      writing.Phase = CmPhase::Transferring;
      writing.Part = 1;
      writing.TotalUnits = model.SwDl.CurrentImage()->BlockLength(display.RangeStart, display.RangeSize);
      writing.DoneUnits = (writing.TotalUnits * 28 + 99) / 100;
      SetPose(14, "Downloading", std::to_string(writing.DoneUnits), display.Name, writing);
      Pump(600);
      Pose.Talking = false;
      if (!PumpUntil([&model] { return model.SwDl.RunOutcome() == CmPhase::Failed; }, 30000)) {
        std::printf("FAILED download-stalled.png: the silent device's run was not given up\n");
        ++failures;
      }
      Pose.Talking = true;
    }
    failures += !Capture(&main, out + "/download-stalled.png");

    // A download that fails in the middle of the display part: the cable is
    // pulled. The channel waits for its port; the bar says what the failure
    // left in the device.
    SetPose(1, "Ready for download");
    w->Button("bDownload")->click();
    {
      const K7310Processor& display = K7310Processors[1];
      CmRunStatus writing;
      writing.Phase = CmPhase::Transferring;
      writing.Part = 1;
      writing.DoneUnits = 1280;
      writing.TotalUnits = model.SwDl.CurrentImage()->BlockLength(display.RangeStart, display.RangeSize);
      SetPose(14, "Downloading", "1280", display.Name, writing);
      CmRunStatus failed;
      failed.Phase = CmPhase::Failed;
      failed.LastFailure = "Communication: Could not read (STX) port";
      SetPose(CmState::PortAbsent,
              "Error! COM1 (/dev/ttyUSB0) has hung up: the device is gone. Plug it in again; the port opens "
              "again by itself.",
              {}, {}, failed);
    }
    failures += !Capture(&main, out + "/download-failed.png");

    // Parameter download with results for the first rows.
    Choose(w->Combo("cbOperation"), 3);
    WaitForRestart(main);
    dialogs.Names.push_back(dir + "/scale.txt");
    w->Button("bOpen")->click();
    {
      CmRunStatus sending;
      sending.Phase = CmPhase::Transferring;
      sending.DoneUnits = 4;
      sending.TotalUnits = model.SwDl.SendableParameterCount();
      SetPose(5, "Parameter 8 read.", {}, {}, sending);
    }
    const char* const results[][3] = {{"1", "2", "2"}, {"2", "2", "3"}, {"3", "5", "5"}, {"5", "30000", "60000"}};
    for (const auto& r : results) {
      model.SwDl.AppendParNumber(r[0]);
      model.SwDl.AppendPreviousValue(r[1]);
      model.SwDl.AppendNewValue(r[2]);
    }
    model.SwDl.ParameterTableChanged = true;
    main.Logic().ViewStateChanged();
    failures += !Capture(&main, out + "/parameter-download.png");
    // Done: the bar counts the values the device read back other than the
    // file's.
    {
      for (const auto& r : std::vector<std::array<const char*, 3>>{
               {"8", "4", "4"}, {"12", "3", "2"}, {"13", "2", "2"}, {"20", "1", "1"}, {"21", "10", "10"},
               {"30", "9600", "9600"}, {"31", "1", "1"}}) {
        model.SwDl.AppendParNumber(r[0]);
        model.SwDl.AppendPreviousValue(r[1]);
        model.SwDl.AppendNewValue(r[2]);
      }
      model.SwDl.ParameterTableChanged = true;
      CmRunStatus done;
      done.Phase = CmPhase::Done;
      done.CompletedRuns = 1;
      done.DoneUnits = done.TotalUnits = model.SwDl.SendableParameterCount();
      SetPose(1, "Ready for transfer to device", {}, {}, done);
    }
    failures += !Capture(&main, out + "/parameter-download-done.png");
    SetPose(1, "Ready for transfer to device");

    // The TRX5170L download at the INI's 1200 baud: the loaded file says
    // how long that takes.
    Choose(w->Combo("cbOperation"), 2);
    WaitForRestart(main);
    dialogs.Names.push_back(dir + "/trx5170l.hex");
    w->Button("bOpen")->click();
    SetPose(1, "Ready for download");
    failures += !Capture(&main, out + "/download-long.png");

    // Parameter upload: the received lines, after Stop.
    Choose(w->Combo("cbOperation"), 4);
    WaitForRestart(main);
    SetPose(0, "Ready to start receiving");
    for (size_t i = 1; i < ParameterLines.size(); ++i) model.SwDl.AddReceivedLine(ParameterLines[i]);
    main.Logic().ViewStateChanged();
    model.SwDl.ReceiveStopped = true;
    main.Logic().ViewStateChanged();
    SetPose(0, "Ready to start receiving");
    failures += !Capture(&main, out + "/parameter-upload.png");

    // The settings dialog from View, Settings (operation 4: parity).
    failures += CaptureModal(main.Menus().Action("MIViewSettings"), [&main] { return main.OpenDialog(); },
                             out + "/settings.png", "Configuration");

    // View, Run history: the runs above, newest first, after those of the
    // days before; then back to the download view with its Close button.
    main.Menus().Action("MIViewRunHistory")->trigger();
    if (!dynamic_cast<TFrRunHistory*>(main.Logic().CurrentView())) {
      std::printf("FAILED run-history.png: View, Run history shows no history\n");
      ++failures;
    } else {
      failures += !Capture(&main, out + "/run-history.png");
      Widgets(*main.Logic().CurrentView()).Button("bClose")->click();
      WaitForRestart(main);
    }
    w = &Widgets(*dynamic_cast<TFrSerSwDl*>(main.Logic().CurrentView()));

    // View, Device check on the K7310 (its looking channels pose too): each
    // check with what it found.
    Choose(w->Combo("cbOperation"), 1);
    WaitForRestart(main);
    SetPose(1, "Ready for download");
    failures += DeviceCheckShots(main, dialogs, dir, out);
    w = &Widgets(*dynamic_cast<TFrSerSwDl*>(main.Logic().CurrentView()));

    // Back to the start view with the idle channel's pose.
    Choose(w->Combo("cbConnectionType"), 0);
    WaitForRestart(main);
    main.hide();
  }
  SetDialogs(nullptr);
  ::close(master);
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<TApplication> app = StartApplication(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qmss-screenshots FOLDER\n");
    return 2;
  }
  return RunScreenshots(QString::fromLocal8Bit(argv[1]));
}
