#include "core/Session.h"

#include "comm/Commthrd.h"
#include "comm/Portmap.h"
#include "core/Host.h"
#include "files/Logfile.h"

namespace {
constexpr int HighestProbedPort = 255;
}  // namespace

bool ProbeConfiguredPort(CmConfig& config) {
  if (ComPortOpens(config.Port)) return true;
  for (int n = 1; n <= HighestProbedPort; ++n) {
    if (ComPortOpens(n)) {
      config.Port = n;
      return true;
    }
  }
  config.Connection = 0;
  config.Port = 0;
  return false;
}

TSession::TSession(THost& host, TSessionSteps steps) : Steps(std::move(steps)), Host(host) {}

TSession::~TSession() { End(); }

void TSession::Start() {
  ModelPtr = std::make_unique<TModel>(Host, Steps.WriteModelIni);
  Host.Model = ModelPtr.get();
  if (Steps.Channels) ModelPtr->SetChannelFactory(Steps.Channels);
  ControllerPtr = std::make_unique<TController>(*ModelPtr);
  if (Steps.Configure) Steps.Configure(*ModelPtr);
  if (Steps.ProbePort) NoPortFound = !ProbeConfiguredPort(Host.Config);
  if (Steps.Log) {
    if (Steps.OpenLog)
      Steps.OpenLog();
    else
      Steps.Log->Open();
    Steps.Log->WriteStartBanner();
  }
  if (Steps.BeforeFirstChannel) Steps.BeforeFirstChannel();
  if (Steps.SetApplicationStarted) ApplicationStarted = true;
  ModelPtr->Restart(Host.Config);
}

void TSession::End() {
  if (!ModelPtr) return;
  if (Steps.StopThreadAtEnd) {
    Host.CloseRequested = true;
    ModelPtr->StopCommunication();
    // The worker finishes its step and hands over its last status and its
    // end routine; they are served until it has left.
    const auto ended = [this] { return !ModelPtr->ThreadRunning(); };
    if (Steps.Serve) {
      Steps.Serve(ended);
    } else {
      while (!ended()) Host.Loop().ProcessPending(5);
      Host.Loop().ProcessPending(0);
    }
    Host.TimerCommClose.Stop();
  }
  if (Steps.BeforeModelEnds) Steps.BeforeModelEnds();
  ControllerPtr.reset();
  ModelPtr.reset();
  Host.Model = nullptr;
  if (Steps.AfterModelEnds) Steps.AfterModelEnds();
  if (Steps.Log) {
    Steps.Log->WriteStopBanner();
    Steps.Log->Close();
  }
}
