// What the core asks of "the main window". The desktop app's main window and
// the command-line front end each implement it; tests implement it too.
//
// The host owns the configuration record and the three communication flags,
// and finishes every stop of the worker thread: the thread's end routine
// either closes the host (when closing was requested) or starts the 100 ms
// one-shot TimerCommClose, whose expiry has the model rebuild channel and
// thread. That sequence is the same for every host, so it lives here.
#pragma once

#include <atomic>
#include <string>

#include "comm/Commconfig.h"
#include "comm/Portopenfault.h"
#include "core/Hostcall.h"
#include "core/Hostloop.h"
#include "core/Hosttimer.h"

class TModel;
struct TRunEnd;

class THost {
 public:
  // loop is the host thread's event loop; it outlives the host.
  explicit THost(THostLoop& loop);
  virtual ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  // Appends exactly the text to the log file (no line end, no time stamp).
  // Called from the worker thread inside channel steps as well.
  virtual void LogWrite(const std::string& text) = 0;
  // The application's standard error display; host thread.
  virtual void ShowError(const std::string& message) = 0;
  // The current view's StateChanged and Update; host thread.
  virtual void ViewStateChanged() = 0;
  virtual void ViewUpdate() = 0;
  // Closes the main window (the host's end); host thread.
  virtual void CloseMainWindow() = 0;
  // Full name of the INI file the model reads and writes.
  virtual std::string IniFileName() const = 0;
  // A run of the channel has started (its first run status under way), and
  // it has ended (its line has gone to the log; the model's run label still
  // names it). Host thread; a host that holds runs to limits starts and ends
  // its supervision here.
  virtual void RunStarted() {}
  virtual void RunEnded(const TRunEnd& end) { (void)end; }
  // The rebuild of channel and thread threw (error, already shown and
  // logged): no channel runs until the next restart. Host thread; a host
  // that waits for the restart it asked for ends that wait here.
  virtual void RestartFailed(const std::string& error) { (void)error; }

  // The end routine of the worker thread, run on the host thread.
  void CommEndRoutine();
  // TimerCommClose's handler: rebuild channel and thread for Config.
  void TimerCommCloseTimer();

  // The worker thread's hand-overs run through it.
  THostCall* Context() { return &HostContext; }
  THostLoop& Loop() const { return HostLoop; }

  CmConfig Config;
  TModel* Model = nullptr;  // set by the host once it created the model

  std::atomic<bool> CommEnded{false};
  std::atomic<bool> CloseRequested{false};
  std::atomic<bool> RestartPending{false};
  // Set when the worker thread ended on an error it showed. The channel
  // rebuilt after it then only logs a failure to open its port (the cable is
  // still out): one failure, one box.
  std::atomic<bool> FailureShown{false};
  // Whether a channel whose port went away stays, waiting for the port to
  // come back (the desktop app), or the run ends there (qmss, unless it was
  // told to wait). The hang-up message tells the technician which.
  std::atomic<bool> WaitsForAbsentPorts{true};

  // The sentence that tells the technician where the ports that exist are
  // listed, ending the text for a port that does not exist. Set before the
  // first channel opens.
  std::string PortList = CommandLinePortList;

  THostTimer TimerCommClose;  // 100 ms, one-shot, disabled at start

 private:
  THostLoop& HostLoop;
  THostCall HostContext;
};
