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
#include <string>

#include "core/Host.h"
#include "core/Model.h"
#include "core/Session.h"
#include "desk/Menuside.h"
#include "desk/Recentfiles.h"
#include "files/Logfile.h"

class TController;
class TDlgConfig;
class TFrBase;
class TMainSide;
class TRunWatch;

class TFMain : public THost {
 public:
  static constexpr const char* Caption = "QMScaleService.091116.1.7";
  static constexpr const char* ApplicationTitle = "Quelmark Electric Scale Service";
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 768;
  // How often tmTransferWatch looks whether the channel went into or out of
  // a transfer; channels flag only some of their state changes.
  static constexpr int TransferWatchMs = 50;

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
  void tmTransferWatchTimer();
  // A left click on the window's own surface, not on a view.
  void FormClick();
  // The window is asked to close: true when it may.
  bool FormCloseQuery();

  // Before anything that restarts the communication: true when no transfer
  // runs, or when the user agreed to abort it (it is then aborted as the
  // Abort button does); false leaves the transfer running.
  bool TransferMayEnd();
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

  // The files each operation loaded last (INI section "RECENT").
  TRecentFiles& RecentFiles() { return Recent; }

  // Full name of the log file this run writes.
  std::string LogFileName() const { return LogPath; }
  bool LogIsOpen() const { return Log.IsOpen(); }

  TMainSide& Widgets() const { return Side; }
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
  void RequestRestart();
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
  TLogFile Log;
  TSession Session{*this};
  std::unique_ptr<TModel>& ModelPtr = Session.ModelPtr;
  std::unique_ptr<TController>& Controller = Session.ControllerPtr;
  std::unique_ptr<TFrBase> Current;
  std::unique_ptr<TFrBase> Previous;
  // Outlives the model: a run the closing window ends has its record too.
  std::unique_ptr<TRunWatch> Watch;
  std::map<std::string, TMenuState> Menus;
  TRecentFiles Recent;
};
