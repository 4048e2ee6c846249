// The command line as the library's host, in place of the main window: the
// log file with its banners, errors on stderr, the view calls handed to the
// running subcommand, and an event loop on the main thread that the worker
// thread hands its status to. The model never writes the INI file here.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "files/Logfile.h"
#include "core/Controller.h"
#include "core/Eventloop.h"
#include "core/Host.h"
#include "core/Model.h"
#include "core/Runsupervisor.h"
#include "core/Session.h"

// A port error as qmss shows it: the cause first ("COM7 (/dev/ttyUSB0) is
// in use by process 2211 (minicom). ..."), then the fixed "Communication: "
// text that the log has and that a technician may search for, in brackets.
// A message of one line is returned as it is.
std::string ErrorCause(const std::string& message);

// The loop is made before the host that runs on it.
struct TCliLoop {
  TEventLoop Events;
};

class TCliHost : private TCliLoop, public THost {
 public:
  explicit TCliHost(std::string iniPath);
  ~TCliHost() override;

  // Writes to the log; with a log tap set, also hands the text to the main
  // thread (channels log from the worker thread).
  void LogWrite(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void ViewStateChanged() override;
  void ViewUpdate() override;
  void CloseMainWindow() override;
  std::string IniFileName() const override { return IniPath; }

  // Opens "LOG.TXT" with its start banner, creates model and controller, and
  // starts the channel of the operation on COM port: connection "Serial",
  // line settings from the INI unless given. False when the port did not
  // open (the error has been shown).
  bool Start(uint8_t operation, int port, std::optional<int> baud, std::optional<char> parity);
  // The channel Start builds, when not the operation's own (the commands
  // that only look at a device). Set before Start.
  TChannelFactory ChannelFactory;
  // The log file Start opens ("LOG.TXT" unless set), and the one it opens
  // instead when another run holds that one (empty: none).
  void SetLogFiles(std::string file, std::string whenHeld = "");
  // The log file in use once Start has run; empty when none could be opened.
  const std::string& LogFileName() const { return LogInUse; }
  // Runs the event loop until Finish; the exit code given there.
  int Run();
  void Finish(int code);
  bool Finished() const { return Done; }
  // Ends the worker thread (finishing its step), destroys model and
  // controller, writes the stop banner and closes the log.
  void Shutdown();

  // Called once for SIGINT or SIGTERM (see Stopsignals.h; taken on the
  // main thread).
  std::function<void()> OnStop;
  // The view calls, and a change of any of the three status texts.
  std::function<void()> OnStateChanged;
  std::function<void()> OnTextChanged;
  // Before an error is shown (a live progress line ends first).
  std::function<void()> OnBeforeMessage;
  // Every text the log gets from now on, handed to tap on the main thread
  // (-v, the failure events). Set before Start.
  void SetLogTap(std::function<void(const std::string&)> tap);

  // After an error of the worker has been shown: true when the subcommand
  // waits for the port to come back, and the channel is rebuilt as the
  // desktop app rebuilds it; otherwise (unset, or false) the run ends.
  std::function<bool()> OnPortError;
  // The signal OnStop was called for (SIGINT or SIGTERM), 0 before; and the
  // exit code of a run it stopped (128 + its number, as shells report it).
  int StopSignal() const { return StopSignalNumber; }
  int StopExitCode() const;

  // The limits of the run (TRunSupervisor: its Begin starts the watch of
  // the device's bytes and the run timer). OnLimit once for the first limit
  // reached; OnWatchTick at every look, with whether bytes came since the
  // last one. A port error stops the watch (a rebuilt channel's run watches
  // again).
  TRunSupervisor& RunSupervisor() { return Supervisor; }
  const TRunSupervisor& RunSupervisor() const { return Supervisor; }
  std::function<void(TRunLimit)> OnLimit;
  std::function<void(bool heard)> OnWatchTick;
  // Seconds since the last byte came from the device, or since the watch
  // started when none has come since.
  double SecondsSilent() const { return Supervisor.SecondsSilent(); }
  // Whether any byte has come from the device since the port was opened.
  bool DeviceAnswered() const;

  TModel& TheModel() { return *Session.ModelPtr; }
  TController& TheController() { return *Session.ControllerPtr; }
  int ErrorsShown() const { return ErrorCount; }
  // The last error shown, empty when none.
  const std::string& LastError() const { return LastErrorText; }

 private:
  static void TextChanged(void* host);
  void TakeSignal();
  uint64_t DeviceBytes() const;

  std::string IniPath;
  TLogFile Log;
  std::function<void(const std::string&)> OnLogLine;  // main thread only
  std::atomic<bool> LogTapped{false};                   // read by the worker
  std::string LogFile = "LOG.TXT";
  std::string LogFileWhenHeld;
  std::string LogInUse;
  // Model, controller, first channel and the log's banners.
  TSession Session;
  int SubscriptionIds[3] = {};
  TRunSupervisor Supervisor;
  THostTimer SignalWatch;  // asks for a stop signal every 50 ms
  int StopSignalNumber = 0;
  bool Done = false;
  bool StopTaken = false;
  int ExitCode = 0;
  int ErrorCount = 0;
  std::string LastErrorText;
};
