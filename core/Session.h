// The start-up and the shut-down of a host, the same for every host: the
// model, the controller, the first channel and its worker thread; at the end
// the thread ended, then controller and model gone. Each host adds the steps
// it needs: the desktop app reads and writes its INI keys, probes the port
// and writes the log banners; the command line writes the banners; the tests
// and the benchmarks add none.
#pragma once

#include <functional>
#include <memory>

#include "core/Controller.h"
#include "core/Model.h"

class THost;
class TLogFile;

struct TSessionSteps {
  // The model writes its INI keys when it goes; the command line leaves the
  // INI file alone.
  bool WriteModelIni = true;
  // The channels the model builds; empty: the device channels.
  TChannelFactory Channels{};
  // Once model and controller exist: the host's configuration into the
  // host's Config (the desktop app reads its INI keys here).
  std::function<void(TModel&)> Configure{};
  // Probes the configured port (see ProbeConfiguredPort) after Configure.
  bool ProbePort = false;
  // The log: opened by OpenLog (by default Log->Open(), "LOG.TXT"), the
  // start banner written after the probe; at the end the stop banner
  // written and the log closed. None: no log, no banners.
  TLogFile* Log = nullptr;
  std::function<void()> OpenLog{};
  // Just before the first channel starts.
  std::function<void()> BeforeFirstChannel{};
  // Sets ApplicationStarted before the first channel starts. The desktop app
  // leaves it: its program start sets the flag once the main window and the
  // closing dialog exist.
  bool SetApplicationStarted = true;
  // At the end, stops the worker thread and serves the host thread until it
  // has ended. The desktop app's close hand-shake has ended it already (the
  // model's destructor stops one that still runs).
  bool StopThreadAtEnd = true;
  // Serves the host thread until done() holds; by default the host loop's
  // pending calls every 5 ms, and once more after.
  std::function<void(const std::function<bool()>& done)> Serve{};
  // At the end, once the thread has ended and before controller and model
  // go (the desktop app writes its own INI keys and drops its views here).
  std::function<void()> BeforeModelEnds{};
  // Once the model has gone (and written its INI keys), before the stop
  // banner: the desktop app writes the INI sections that follow the model's
  // here, so that a fresh file keeps the order of the others.
  std::function<void()> AfterModelEnds{};
};

class TSession {
 public:
  // host outlives the session; steps may also be set until Start.
  explicit TSession(THost& host, TSessionSteps steps = {});
  // Ends the session if Start has run and End has not.
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // Model and controller, Configure, the port probe, the log with its start
  // banner, BeforeFirstChannel, ApplicationStarted, then the first channel
  // and its thread for the host's Config.
  void Start();
  // The thread stopped and ended, BeforeModelEnds, controller and model
  // gone, AfterModelEnds, then the stop banner. Once; nothing before Start.
  void End();

  // Whether the probe found no port that opens (Config then names none).
  bool StartedWithoutPort() const { return NoPortFound; }

  TSessionSteps Steps;
  // The session's model and controller. Tests that build them by hand put
  // them here; End ends them all the same.
  std::unique_ptr<TModel> ModelPtr;
  std::unique_ptr<TController> ControllerPtr;

 private:
  THost& Host;
  bool NoPortFound = false;
};

// The port probe of the start-up: the configured port is kept when it opens
// (it is closed again at once); otherwise the first of COM1 to COM255 that
// opens takes its place; when none opens, connection and port become 0.
// False when none opened.
bool ProbeConfiguredPort(CmConfig& config);
