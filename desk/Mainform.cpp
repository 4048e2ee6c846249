#include "desk/Mainform.h"

#include <cstdio>
#include <filesystem>

#include "comm/Portaccess.h"
#include "comm/Portmap.h"
#include "core/Controller.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "core/Session.h"
#include "desk/Dialogs.h"
#include "desk/Fdlgconfig.h"
#include "desk/Framedevice.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "desk/Framerunhistory.h"
#include "desk/Frametooltotalhex.h"
#include "desk/Mainside.h"
#include "desk/Runwatch.h"
#include "files/Inifile.h"
#include "files/Inipath.h"

namespace {
std::string LcKey(const char* prefix, int n) {
  char key[32];
  std::snprintf(key, sizeof key, "%s-%02d", prefix, n);
  return key;
}
}  // namespace

TFMain::TFMain(TMainSide& side, THostLoop& loop, TChannelFactory channels) : THost(loop), Side(side) {
  IniPath = IniFilePath();
  // The desktop's technician has no command line at hand.
  PortList = "Settings lists the ports that exist.";
  FormCreate(std::move(channels));
}

TFMain::~TFMain() { FormDestroy(); }

// The start-up, in this order: menu bar, window, flags, model and
// controller, INI keys, port probe, log, menus, first channel and thread,
// first view, and the transfer watch.
void TFMain::FormCreate(TChannelFactory channels) {
  ClaimWorkingFolder();
  const std::vector<TMenuRow> rows = MenuRows();
  MenuBar = &Side.CreateMenus(rows);
  for (const TMenuRow& row : rows)
    if (!row.Name.empty()) Menus[row.Name].Visible = !row.Has(HiddenAtDesign);
  Side.PlaceWindow(DesignWidth, DesignHeight);

  CommEnded = false;
  CloseRequested = false;
  RestartPending = false;

  // The start-up every host shares, with the desktop's own steps: its INI
  // keys, the port probe, the log with its banners.
  TSessionSteps& steps = Session.Steps;
  steps.WriteModelIni = !Second;
  steps.Channels = std::move(channels);
  steps.Configure = [this](TModel&) {
    ReadIniKeys();
    IniConnection = Config.Connection;
    IniPort = Config.Port;
  };
  steps.ProbePort = true;
  steps.Log = &Log;
  steps.OpenLog = [this] {
    StartedWithoutPort = Session.StartedWithoutPort();
    ShowSerialAccessHintOnce();
    // The log lies in the current directory; its full name is kept for the
    // About box.
    std::error_code error;
    const std::filesystem::path logPath = std::filesystem::absolute("LOG.TXT", error);
    LogPath = error ? std::string("LOG.TXT") : logPath.string();
    if (!Second) Log.Open();
    ReportLogProblem();
  };
  steps.BeforeFirstChannel = [this] {
    SetMenuVisible("mITools", ModelPtr->ToolMenu);
    SetMenuVisible("MIViewSwDl", ModelPtr->ToolMenu);
  };
  // The program start sets ApplicationStarted once the main window and the
  // closing dialog exist; the close hand-shake has ended the thread before
  // the window goes.
  steps.SetApplicationStarted = false;
  steps.StopThreadAtEnd = false;
  steps.BeforeModelEnds = [this] {
    WriteIniKeys();
    // The views go before the model: the download view's subscriptions are
    // cancelled on the model's texts, which must still exist then.
    Previous.reset();
    Current.reset();
  };
  // After the model's keys: a fresh file keeps the order of the others.
  steps.AfterModelEnds = [this] {
    TIniFile ini(IniPath);
    if (!Second) ini.WriteBool("CONFIG", "BACKUP", BackupBeforeDownload);
    Recent.Write(ini);
  };
  Session.Start();
  Watch = std::make_unique<TRunWatch>(Loop(), *ModelPtr, *Controller, [this] {
    if (Current) Current->ProgressChanged();
  });

  SelectConnection(Config.Connection, true, false);

  Side.RunTransferWatch(true);
}

namespace {
std::string ProcessNamed(int process) {
  return process > 0 ? " (process " + std::to_string(process) + ")" : std::string();
}
}  // namespace

void TFMain::ClaimWorkingFolder() {
  switch (FolderLock.Claim(TDialogFolders::WorkingFolder())) {
    case TFolderLock::TClaim::Held:
      return;
    case TFolderLock::TClaim::NotWritable:
      // Said with the log's problem, which the same folder gives.
      FolderCause = FolderLock.Cause();
      return;
    case TFolderLock::TClaim::HeldByOther:
      break;
  }
  OtherWindow = FolderLock.OtherProcess();
  // Two windows in one folder would write over each other's settings and
  // share one log; No is what Enter answers.
  const std::string question =
      "Another QMScaleService window is running in this folder" + ProcessNamed(OtherWindow) + ". Start anyway?";
  if (Dialogs().MessageBox(question, ApplicationTitle, TMsgIcon::Question, mbYes | mbNo, mbNo) != mbYes)
    throw TStartRefused();
  Second = true;
}

void TFMain::ReportLogProblem() {
  const std::string folder = TDialogFolders::WorkingFolder();
  if (Second) {
    Dialogs().MessageBox("This window writes neither its settings (" + IniPath +
                             ") nor the log LOG.TXT: the other window" + ProcessNamed(OtherWindow) +
                             " keeps them. What is set here lasts until this window closes.",
                         "Working folder", TMsgIcon::Information, mbOK);
    return;
  }
  if (Log.IsOpen() && FolderCause.empty()) return;
  std::string text;
  if (!FolderCause.empty()) {
    text = "The working folder\n" + folder + "\ncannot be written (" + FolderCause + ").\n\n";
    text += Log.IsOpen() ? "Received parameters (CPSTORE.TXT) and the run record (RUNS.JSONL) cannot be kept there."
                         : "This window runs without a log (LOG.TXT), and received parameters (CPSTORE.TXT) and "
                           "the run record (RUNS.JSONL) cannot be kept there.";
    text += " Start QMScaleService from a folder you may write to.";
  } else {
    text = "The log LOG.TXT in the working folder\n" + folder + "\ncannot be written (" + Log.Failure() +
           ").\n\nThis window runs without a log.";
    text += Log.Failure() == TLogFile::HeldElsewhere
                ? " Close the program that holds it (a qmss run in this folder?), then start QMScaleService again."
                : " Start QMScaleService from a folder you may write to.";
  }
  Dialogs().MessageBox(text, "Working folder", TMsgIcon::Warning, mbOK);
}

std::string TFMain::LogProblem() const {
  if (Log.IsOpen()) return {};
  if (Second) return "another QMScaleService window runs in this folder" + ProcessNamed(OtherWindow);
  if (!FolderCause.empty()) return "the folder cannot be written: " + FolderCause;
  if (!Log.Failure().empty()) return Log.Failure();
  return "not opened";
}

std::string TFMain::IniProblem() const {
  return Second ? "another QMScaleService window runs in this folder" + ProcessNamed(OtherWindow) : std::string();
}

void TFMain::ReadIniKeys() {
  const TIniFile ini(IniPath);
  // Devices given by path ("PORTS": COM7=/dev/serial/by-id/...).
  SetComOverrides(ReadComOverrides(ini));

  const std::string connection = ini.ReadString("CONFIG", "CONNECTION", ConnectionNames[0]);
  Config.Connection = connection == ConnectionNames[1] ? 1 : 0;
  Config.Operation = ModelPtr->SwDl.GetOperation();
  Config.Port = ini.ReadInteger("CONFIG", "PORT", 1);
  for (int n = 1; n <= 6; ++n) {
    Config.LcZero[n - 1] = ini.ReadInteger("LCDATA", LcKey("LCZERO", n), 0);
    Config.LcCalFac[n - 1] = ini.ReadInteger("LCDATA", LcKey("LCCALFAC", n), 0x80000);
  }
  Config.LcNo = ini.ReadInteger("LCFAST", "LCNO", 1);
  ModelPtr->ToolMenu = ini.ReadBool("CONFIG", "TOOLMENU", false);
  SerialHintShown = ini.ReadBool("CONFIG", "SERIALHINTSHOWN", false);
  BackupBeforeDownload = ini.ReadBool("CONFIG", "BACKUP", false);
  Recent.Read(ini);
}

namespace {
constexpr const char* SerialAccessHelp =
    "Either join the group dialout (sudo usermod -aG dialout $USER), then log out and in again; "
    "or install the udev rule of the qmscaleservice package, which gives the user at the seat "
    "the common USB serial adapters, then plug the adapter in again.";

// Why "Serial" found no port: the user's permission when the devices are
// there but closed to this user, else the adapter.
std::string NoPortText() {
  if (SerialPortsDeniedToUser())
    return std::string("No serial port could be opened: this user may not open the serial ports.\n\n") +
           SerialAccessHelp;
  return "No serial port could be opened. Connect the adapter, then choose \"Serial\" again.";
}
}  // namespace

void TFMain::ShowSerialAccessHintOnce() {
  if (SerialHintShown || !SerialPortsDeniedToUser()) return;
  Dialogs().MessageBox(std::string("This user may not open any serial port, so no scale can be reached.\n\n") +
                           SerialAccessHelp + "\n\nThis message is shown once.",
                       "Serial ports", TMsgIcon::Information, mbOK);
  SerialHintShown = true;
}

void TFMain::WriteIniKeys() {
  // The settings are the other window's.
  if (Second) return;
  TIniFile ini(IniPath);
  int32_t connection = Current ? Current->GetConnection() : Config.Connection;
  if (connection < 0 || connection > 1) connection = 0;
  int32_t port = Config.Port;
  // Still the fallback of a start without any port (the adapter was not
  // plugged in): the next start is to try the configured ones again. Any
  // choice of the user's since then leaves other values.
  if (StartedWithoutPort && connection == 0 && port == 0) {
    connection = IniConnection;
    port = IniPort;
  }
  ini.WriteString("CONFIG", "CONNECTION", ConnectionNames[connection]);
  ini.WriteInteger("CONFIG", "PORT", port);
  for (int n = 1; n <= 6; ++n) {
    ini.WriteInteger("LCDATA", LcKey("LCZERO", n), Config.LcZero[n - 1]);
    ini.WriteInteger("LCDATA", LcKey("LCCALFAC", n), Config.LcCalFac[n - 1]);
  }
  ini.WriteBool("CONFIG", "TOOLMENU", ModelPtr->ToolMenu);
  if (SerialHintShown) ini.WriteBool("CONFIG", "SERIALHINTSHOWN", true);
}

void TFMain::FormDestroy() {
  Side.RunTransferWatch(false);
  // INI keys, views, controller and model (which writes its own keys), then
  // the stop banner.
  Session.End();
}

void TFMain::LogWrite(const std::string& text) { Log.Write(text); }

void TFMain::ShowError(const std::string& message) {
  Dialogs().MessageBox(message, ApplicationTitle, TMsgIcon::Error, mbOK);
}

void TFMain::ViewStateChanged() {
  if (Current) Current->StateChanged();
  Questions.TransferMayHaveEnded();
}

void TFMain::ViewUpdate() {
  if (Current) Current->Update();
}

void TFMain::CloseMainWindow() { Side.CloseWindow(); }

std::string TFMain::IniFileName() const { return IniPath; }

void TFMain::RunStarted() {
  if (Watch) Watch->RunStarted();
}

// The bar tells how the run ended at once, whether or not the channel
// flagged a change with it.
void TFMain::RunEnded(const TRunEnd& end) {
  if (Watch) Watch->RunEnded(end);
  if (Current) {
    Current->ProgressChanged();
    Current->RunEnded();
  }
  Questions.TransferMayHaveEnded();
}

void TFMain::RestartFailed(const std::string& error) {
  if (Current) Current->RestartFailed(error);
}

void TFMain::SetMenuVisible(const std::string& item, bool visible) {
  Menus[item].Visible = visible;
  MenuBar->SetVisible(item, visible);
}

void TFMain::SetMenuEnabled(const std::string& item, bool enabled) {
  Menus[item].Enabled = enabled;
  MenuBar->SetEnabled(item, enabled);
}

void TFMain::SetMenuChecked(const std::string& item, bool checked) {
  Menus[item].Checked = checked;
  MenuBar->SetChecked(item, checked);
}

bool TFMain::MenuVisible(const std::string& item) const {
  const auto found = Menus.find(item);
  return found == Menus.end() ? TMenuState{}.Visible : found->second.Visible;
}

bool TFMain::MenuEnabled(const std::string& item) const {
  const auto found = Menus.find(item);
  return found == Menus.end() ? TMenuState{}.Enabled : found->second.Enabled;
}

bool TFMain::MenuChecked(const std::string& item) const {
  const auto found = Menus.find(item);
  return found == Menus.end() ? TMenuState{}.Checked : found->second.Checked;
}

void TFMain::RequestRestart() {
  CloseRequested = false;
  RestartPending = true;
  // After a restart that threw no thread is there to end and call the
  // rebuild: it is due at once.
  if (!ModelPtr->CurrentThread())
    CommEndRoutine();
  else
    ModelPtr->StopCommunication();
}

void TFMain::RetireCurrentView() {
  Previous.reset();
  Previous = std::move(Current);
  if (Previous) Side.HideView(Previous->Side());
  // The history's and the device check's items lead back to them once
  // another view is shown.
  SetMenuChecked("MIViewRunHistory", false);
  SetMenuEnabled("MIViewRunHistory", true);
  SetMenuChecked("MIViewDevice", false);
  SetMenuEnabled("MIViewDevice", true);
  // A check that was under way gives the port back at the next restart.
  if (ModelPtr) ModelPtr->SetLook(nullptr);
}

void TFMain::InstallView(std::unique_ptr<TFrBase> view) {
  Current = std::move(view);
  Side.ShowView(Current->Side());
  Current->Update();
  Current->SetConnection(Config.Connection);
}

void TFMain::SelectConnection(int connection, bool force, bool restart) {
  if (connection == Config.Connection && !force) return;
  if (restart && !TransferMayEnd()) {
    // The view's combo box shows the connection still in force.
    if (Current) Current->SetConnection(Config.Connection);
    return;
  }
  SwitchConnection(connection, restart);
}

void TFMain::SwitchConnection(int connection, bool restart) {
  if (restart) RequestRestart();
  RetireCurrentView();
  const bool toSerial = connection == 1 && Config.Connection != 1;
  Config.Connection = connection == 1 ? 1 : 0;
  if (toSerial) {
    // After "None" the port is 0: probe as start-up does, so that the new
    // channel gets a port that opens.
    ProbeConfiguredPort(Config);
    if (Config.Connection == 0) Dialogs().MessageBox(NoPortText(), "Error", TMsgIcon::Error, mbOK);
  }
  // Leaving the tool makes it reachable again from its menu.
  SetMenuChecked("MITotalHexFile", false);
  SetMenusForTransfer(ModelPtr->InTransfer());
  if (Config.Connection == 1)
    InstallView(std::make_unique<TFrSerSwDl>(*this, *ModelPtr, *Controller));
  else
    InstallView(std::make_unique<TFrStart>(*this));
}

void TFMain::MITotalHexFileClick() {
  // Disabled while a transfer runs (SetMenusForTransfer) and while the tool
  // is shown.
  if (!MenuEnabled("MITotalHexFile")) return;
  RetireCurrentView();
  InstallView(std::make_unique<TFrToolTotalHex>(*this, *ModelPtr, *Controller));
}

void TFMain::MIViewRunHistoryClick() {
  // Hidden with the rest of View while a transfer runs; disabled while shown.
  if (!MenuVisible("MIView") || !MenuEnabled("MIViewRunHistory")) return;
  RetireCurrentView();
  // As for the tool: leaving it makes it reachable again from its menu.
  SetMenuChecked("MITotalHexFile", false);
  SetMenusForTransfer(ModelPtr->InTransfer());
  InstallView(std::make_unique<TFrRunHistory>(*this));
}

void TFMain::MIViewDeviceClick() {
  // Hidden with the rest of View while a transfer runs; disabled while shown.
  if (!MenuVisible("MIView") || !MenuEnabled("MIViewDevice")) return;
  RetireCurrentView();
  SetMenuChecked("MITotalHexFile", false);
  SetMenusForTransfer(ModelPtr->InTransfer());
  InstallView(std::make_unique<TFrDevice>(*this, *ModelPtr, *Controller));
}

void TFMain::SelectOperation(int operation) {
  if (operation == Config.Operation) return;
  Config.Operation = ModelPtr->SwDl.GetOperation();
  RequestRestart();
  if (Current) Current->Update();
}

void TFMain::MAViewSwDlExecute() { SelectConnection(Config.Connection, true, true); }

void TFMain::FormClick() { MAViewSwDlExecute(); }

bool TFMain::TransferMayEnd() {
  if (!ModelPtr->InTransfer()) return true;
  switch (Questions.AskAbortDownload()) {
    case TAbortAnswer::No:
      return false;
    case TAbortAnswer::RunEnded:
      // Nothing left to abort: what the user asked for goes ahead.
      return true;
    case TAbortAnswer::Yes:
      break;
  }
  UASwDlAbort action;
  Controller->Execute(action);
  return true;
}

void TFMain::tmTransferWatchTimer() {
  if (!ModelPtr) return;
  // Whatever refreshes the controls sets the menu by the same rule, so a menu
  // that disagrees means the channel changed since.
  const bool transfer = ModelPtr->InTransfer();
  Questions.TransferMayHaveEnded();
  if (MenuVisible("MIView") == !transfer) return;
  SetMenusForTransfer(transfer);
  if (Current) Current->TransferChanged();
}

void TFMain::SetMenusForTransfer(bool transfer) {
  SetMenuVisible("MIView", !transfer);
  // Checked while the tool is shown, which keeps its own item disabled.
  SetMenuEnabled("MITotalHexFile", !transfer && !MenuChecked("MITotalHexFile"));
}

void TFMain::MIHelpAboutClick() { Side.ShowAboutBox(); }

void TFMain::ViewSettingsExecute() {
  TModelSwDl& swdl = ModelPtr->SwDl;
  TDlgConfigData record(Config);
  // Every operation with a serial line has its rate and parity in its INI
  // section; the dialog sets those of the operation in force.
  const bool line = swdl.OperationKind() != KindNone;
  record.ParitySelectable = line;
  record.BaudSelectable = line;
  record.Baud = swdl.GetBaudRate();
  record.Parity = swdl.GetParity();
  if (const TOperation* op = FindOperation(swdl.GetOperation())) record.OperationName = op->Name;
  record.Backup = BackupBeforeDownload;
  {
    TDlgConfig dialog(record);
    Side.RunDialog(ConfigForm(dialog), [&dialog](TWidgetSide& side) { dialog.FormCreate(side); });
  }
  if (!record.Applied) return;
  BackupBeforeDownload = record.Backup;
  // The download view's estimate counts the backup, or no longer does.
  if (Current) Current->Update();
  const bool modeChanged = record.ModeIndex != Config.Connection;
  const bool portChanged = record.Port != Config.Port;
  const bool baudChanged = record.BaudSelectable && record.Baud != swdl.GetBaudRate();
  const bool parityChanged = record.ParitySelectable && record.Parity != swdl.GetParity();
  if (!modeChanged && !portChanged && !baudChanged && !parityChanged) return;
  // The new settings restart the communication; No keeps the transfer and
  // the settings in force.
  if (!TransferMayEnd()) return;
  if (portChanged) Config.Port = record.Port;
  if (baudChanged) swdl.SetBaudRate(record.Baud);
  if (parityChanged) swdl.SetParity(record.Parity);
  // A new mode shows its view, as the view's own combo box does.
  if (modeChanged)
    SwitchConnection(record.ModeIndex, true);
  else
    RequestRestart();
}

void TFMain::MIFileExitClick() { Side.CloseWindow(); }

bool TFMain::CloseAgreed() {
  // A firmware download cut off leaves the device without a whole
  // firmware: closing then is asked so, No being the default. Should the
  // download end while that is asked, the idle question follows.
  // (A device check never writes: closing in its middle leaves the firmware whole.)
  if (ModelPtr->InTransfer() && ModelPtr->SwDl.OperationKind() == KindSoftwareDownload && !ModelPtr->CurrentLook()) {
    bool ended = false;
    const bool yes = Questions.AskCloseWhileDownloading(ended);
    if (!ended) return yes;
  }
  return Dialogs().MessageBox("Close communication?", "Close", TMsgIcon::Warning, mbYes | mbNo) == mbYes;
}

bool TFMain::FormCloseQuery() {
  if (RestartPending) return false;
  if (CommEnded) {
    Side.HideCommClosing();
    return true;
  }
  if (CloseAgreed()) {
    Side.ShowCommClosing();
    Side.HideWindow();
    ModelPtr->StopCommunication();
    CloseRequested = true;
  } else {
    CloseRequested = true;
    Side.HideCommClosing();
  }
  return false;
}
