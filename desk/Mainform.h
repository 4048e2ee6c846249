// The main window's logic: owns the configuration record, the log, the model
// and controller, and the view in the client area; starts, restarts and stops
// the worker thread and coordinates that with closing the window. It draws
// through the main window's widget side (desk/Mainside.h), which owns it: the
// widget side makes its window, then this object (whose construction is
// FormCreate, which has the menu bar built from MenuRows first), and
// destroys it first when it goes (FormDestroy).
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Host.h"
#include "core/Model.h"
#include "core/Session.h"
#include "desk/Dialogfolders.h"
#include "desk/Menuside.h"
#include "desk/Runquestion.h"
#include "files/Folderlock.h"
#include "desk/Recentfiles.h"
#include "files/Logfile.h"

class TController;
class TDlgConfig;
class TFrBase;
class TMainSide;
class TRunWatch;

// The user chose not to start a second window in a working folder that
// another window has: the construction ends with it, and the program ends
// without a word.
class TStartRefused : public std::runtime_error {
 public:
  TStartRefused() : std::runtime_error("not started: another window runs in this folder") {}
};

class TFMain : public THost {
 public:
  static constexpr const char* Caption = "QMScaleService.091116.1.7";
  static constexpr const char* ApplicationTitle = "Quelmark Electric Scale Service";
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 768;
  // How often tmTransferWatch looks whether the channel went into or out of
  // a transfer; channels flag only some of their state changes.
  static constexpr int TransferWatchMs = 50;

  // A click on a button within this long of its caption changing does
  // nothing: the user aimed at what it said before (Abort, as the run ended
  // and the button became Download). On the host loop's clock; a host that
  // drives the window by program, faster than a person, may set it to 0.
  int CaptionSettleMs = 1000;

  // FormCreate: reads the INI file, probes the port, opens the log, starts
  // the first channel and thread and shows the first view. A channel factory,
  // when given, builds every channel instead of the device channels (tests,
  // screenshots). loop is the host thread's event loop.
  TFMain(TMainSide& side, THostLoop& loop, TChannelFactory channels = {});
  // FormDestroy: writes the INI keys and the stop banner.
  ~TFMain() override;

  // THost.
  void LogWrite(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void ViewStateChanged() override;
  void ViewUpdate() override;
  void CloseMainWindow() override;
  std::string IniFileName() const override;
  void RunStarted() override;
  void RunEnded(const TRunEnd& end) override;
  void RestartFailed(const std::string& error) override;

  void SelectConnection(int connection, bool force, bool restart);
  void SelectOperation(int operation);

  // The menu bar: its menus and items with their shortcuts and handlers
  // (desk/Mainmenu.cpp).
  std::vector<TMenuRow> MenuRows();

  // Widget side events.
  void MAViewSwDlExecute();
  void ViewSettingsExecute();
  void MITotalHexFileClick();
  void MIFileExitClick();
  void MIHelpAboutClick();
  // View, Run history: the run record of the working folder.
  void MIViewRunHistoryClick();
  // View, Device check: identify, back up, verify, compare.
  void MIViewDeviceClick();
  void tmTransferWatchTimer();
  // A left click on the window's own surface, not on a view.
  void FormClick();
  // The window is asked to close: true when it may.
  bool FormCloseQuery();

  // Before anything that restarts the communication: true when no transfer
  // runs, or when the user agreed to abort it (it is then aborted as the
  // Abort button does), or when it ended while the user was asked; false
  // leaves the transfer running.
  bool TransferMayEnd();
  // The worker thread ends, and the host's restart builds the model's
  // channel anew for Config (or for the model's look).
  void RequestRestart();
  // The questions about the running transfer, each taken back when the
  // transfer ends while it is up.
  TRunQuestion& RunQuestions() { return Questions; }
  // The menu items that would leave a running transfer: while one runs, View
  // is hidden (its items restart the communication) and Tools, Total Hex File
  // disabled (the tool would replace the view that shows the run and its
  // Abort button). Every view and the transfer watch set them through here.
  void SetMenusForTransfer(bool transfer);

  // The menu items' states, as the logic last set them (drawn by the widget
  // side); the rules read them here.
  void SetMenuVisible(const std::string& item, bool visible);
  void SetMenuEnabled(const std::string& item, bool enabled);
  void SetMenuChecked(const std::string& item, bool checked);
  bool MenuVisible(const std::string& item) const;
  bool MenuEnabled(const std::string& item) const;
  bool MenuChecked(const std::string& item) const;

  // Settings, "Back up the device before each download" (INI key BACKUP in
  // [CONFIG], written after the model's keys): a K7310 download first reads
  // the processors its file writes into a BACKUP file.
  bool BackupBeforeDownload = false;
  // The files each operation loaded last (INI section "RECENT").
  TRecentFiles& RecentFiles() { return Recent; }

  // Full name of the log file this run writes.
  std::string LogFileName() const { return LogPath; }
  bool LogIsOpen() const { return Log.IsOpen(); }
  // Why this run writes no log; empty while it writes one.
  std::string LogProblem() const;
  // Why this run will not write its INI file at exit; empty when it will.
  std::string IniProblem() const;
  // Another window has this working folder (the user started this one
  // anyway): this one writes neither the INI file nor the log.
  bool SecondWindow() const { return Second; }

  TMainSide& Widgets() const { return Side; }
  // Where the views' file dialogs start, for the whole run.
  TDialogFolders& DialogFolders() { return Folders; }
  TModel& ModelRef() { return *ModelPtr; }
  TController& ControllerRef() { return *Controller; }
  TFrBase* CurrentView() const { return Current.get(); }
  TFrBase* PreviousView() const { return Previous.get(); }
  // The limits the runs are held to, and their waits; null before the model
  // exists.
  const TRunWatch* RunWatch() const { return Watch.get(); }

 private:
  void FormCreate(TChannelFactory channels);
  void FormDestroy();
  // One window per working folder: a second one asks first (No ends the
  // start with TStartRefused) and, started, keeps off the INI file and the
  // log.
  void ClaimWorkingFolder();
  // A log that cannot be opened, and a working folder that cannot be
  // written, are said at start: one box with the folder and the cause.
  void ReportLogProblem();
  void ReadIniKeys();
  // On a system where the user may open no serial device: one box that says
  // what to do, shown on the first start only (INI key "SERIALHINTSHOWN").
  void ShowSerialAccessHintOnce();
  void WriteIniKeys();
  // A view switch: the current view becomes PreviousView (the one before is
  // destroyed; the switch is usually asked for by a handler of the current
  // view, which must outlive it), then the new one is shown and updated.
  void RetireCurrentView();
  void InstallView(std::unique_ptr<TFrBase> view);
  // The close question: "Close communication?", or while a firmware
  // download runs what closing does to the device. True on Yes.
  bool CloseAgreed();
  // SelectConnection once the user agreed: the view for the connection, and
  // for "Serial" after "None" a port probed as at start-up.
  void SwitchConnection(int connection, bool restart);

  struct TMenuState {
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
  };

  TMainSide& Side;
  TMenuSide* MenuBar = nullptr;
  std::string IniPath;
  std::string LogPath;
  bool SerialHintShown = false;
  // The connection and port the INI file held, and whether no port opened at
  // start, so that connection "None" and port 0 came from the fallback.
  int IniConnection = 0;
  int32_t IniPort = 1;
  bool StartedWithoutPort = false;
  TFolderLock FolderLock;
  bool Second = false;
  int OtherWindow = 0;
  // Why the folder lock could not be made: the folder cannot be written.
  std::string FolderCause;
  TLogFile Log;
  TSession Session{*this};
  std::unique_ptr<TModel>& ModelPtr = Session.ModelPtr;
  std::unique_ptr<TController>& Controller = Session.ControllerPtr;
  std::unique_ptr<TFrBase> Current;
  std::unique_ptr<TFrBase> Previous;
  // Outlives the model: a run the closing window ends has its record too.
  std::unique_ptr<TRunWatch> Watch;
  std::map<std::string, TMenuState> Menus;
  TRunQuestion Questions{[this] { return ModelPtr && ModelPtr->InTransfer(); }};
  TDialogFolders Folders;
  TRecentFiles Recent;
};
