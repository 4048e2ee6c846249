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
#include "core/Operations.h"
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
// simulator's), and the HEX file loaded as the download view loads it.
class TBenchDownload {
 public:
  TBenchDownload(const std::string& iniPath, int operation, int baudRate, int port, const std::string& hexPath)
      : Host(WriteIni(iniPath, operation, baudRate)), Session(Host, {.WriteModelIni = false}) {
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

  BenchHost Host;
  TSession Session;

 private:
  static std::string WriteIni(const std::string& path, int operation, int baudRate) {
    const std::string section = Operations[operation].Name;
    std::ofstream(path, std::ios::binary) << "[CONFIG]\r\nOPERATION=" << section << "\r\n[" << section
                                          << "]\r\nBAUDRATE=" << baudRate << "\r\nPARITY=E\r\n";
    return path;
  }
};
