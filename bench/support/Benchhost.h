// The host the benchmarks run the model under: no window, the log
// and any error kept as text so that a run can be judged afterwards (a clean
// run logs no failure and shows no error).
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "core/Eventloop.h"
#include "core/Host.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "core/Runlimits.h"
#include "core/Runsupervisor.h"
#include "core/Session.h"
#include "core/Useraction.h"

// The loop is made before the host that runs on it.
struct BenchLoop {
  TEventLoop Events;
};

class BenchHost : private BenchLoop, public THost {
 public:
  explicit BenchHost(std::string ini) : THost(BenchLoop::Events), Ini(std::move(ini)) {}
  TEventLoop& Events() { return BenchLoop::Events; }
  void LogWrite(const std::string& text) override { Log += text; }
  void ShowError(const std::string& message) override { Errors += message + "\n"; }
  void ViewStateChanged() override {}
  void ViewUpdate() override {}
  void CloseMainWindow() override {
    if (OnClose) OnClose();
  }
  std::string IniFileName() const override { return Ini; }

  std::string Log;
  std::string Errors;
  // The worker's end routine when closing was asked for; nothing by default.
  std::function<void()> OnClose;

 private:
  std::string Ini;
};

// A download bench's start: an INI file at iniPath selecting operation at
// baudRate 8E1, the model and the first channel on COM port (the
// simulator's), and the HEX file loaded as the download view loads it. The
// run is held to the limits qmss holds it to (StartRun): one that reaches
// one ends the host's loop, and GivenUp says which.
class TBenchDownload {
 public:
  // As qmss waits for the first answer.
  static constexpr double ConnectSeconds = 20;

  TBenchDownload(const std::string& iniPath, int operation, int baudRate, int port, const std::string& hexPath)
      : Host(WriteIni(iniPath, operation, baudRate)),
        Session(Host, {.WriteModelIni = false}),
        Supervisor(
            Host.Loop(), [this] { return Model().DeviceBytes(); }, [this] { return Model().SwDl.RunStatus(); }) {
    Supervisor.OnLimit = [this](TRunLimit limit) {
      GivenUp = limit == TRunLimit::Connect ? "no answer from the device within the connect limit"
                : limit == TRunLimit::Stall ? "the device stopped answering (stall limit)"
                                            : "no end of the run within its time-out";
      Host.Events().Quit();
    };
    Host.Config.Connection = 1;
    Host.Config.Operation = static_cast<uint8_t>(operation);
    Host.Config.Port = port;
    Session.Start();
    UASwDlFileLoad load;
    load.FileName = hexPath;
    Session.ControllerPtr->Execute(load);
  }

  TModel& Model() { return *Session.ModelPtr; }
  TController& Controller() { return *Session.ControllerPtr; }

  // Starts the run, held to the limits of its operation at the line's
  // settings.
  void StartRun() {
    TModelSwDl& swdl = Model().SwDl;
    const std::shared_ptr<const HexFile> image = swdl.CurrentImage();
    Supervisor.Begin(RunLimitsFor(swdl.GetOperation(), image.get(), swdl.GetBaudRate(), swdl.GetParity(), ConnectSeconds));
    UASwDlStart start;
    Controller().Execute(start);
  }

  BenchHost Host;
  TSession Session;
  TRunSupervisor Supervisor;
  std::string GivenUp;  // empty unless a limit ended the run

 private:
  static std::string WriteIni(const std::string& path, int operation, int baudRate) {
    const std::string section = Operations[operation].Name;
    std::ofstream(path, std::ios::binary) << "[CONFIG]\r\nOPERATION=" << section << "\r\n[" << section
                                          << "]\r\nBAUDRATE=" << baudRate << "\r\nPARITY=E\r\n";
    return path;
  }
};
