#include "cli/Clihost.h"

#include <csignal>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Stopsignals.h"
#include "comm/Commbase.h"
#include "comm/Commthrd.h"

namespace {
constexpr int SignalPollMs = 50;
// How long Shutdown waits for the status of a run just stopped.
constexpr int StoppedStatusMs = 2000;
}  // namespace

TCliHost::TCliHost(std::string iniPath)
    : THost(TCliLoop::Events),
      IniPath(std::move(iniPath)),
      Session(*this),
      Supervisor(
          TCliLoop::Events, [this] { return DeviceBytes(); },
          [this] { return Session.ModelPtr ? Session.ModelPtr->SwDl.RunStatus() : CmRunStatus{}; }),
      SignalWatch(TCliLoop::Events, SignalPollMs, [this] {
        TakeSignal();
        SignalWatch.Start();
      }) {
  // A failed run ends the command, unless a download is told to wait.
  WaitsForAbsentPorts = false;
  Supervisor.OnLimit = [this](TRunLimit limit) {
    if (!Done && OnLimit) OnLimit(limit);
  };
  Supervisor.OnTick = [this](bool heard) {
    if (!Done && OnWatchTick) OnWatchTick(heard);
  };
  SignalWatch.Start();
}

TCliHost::~TCliHost() {
  // The callbacks capture objects of the command that may already be gone
  // (declared after the host); what the worker still hands over now is only
  // served, not shown.
  OnStop = nullptr;
  OnLimit = nullptr;
  OnStateChanged = nullptr;
  OnTextChanged = nullptr;
  OnBeforeMessage = nullptr;
  OnLogLine = nullptr;
  OnWatchTick = nullptr;
  Shutdown();
}

void TCliHost::TakeSignal() {
  const int signal = TakeStopSignal();
  if (signal == 0) return;
  // A second Ctrl-C while the first stop is being completed changes nothing:
  // the stop itself takes at most one channel step.
  if (StopTaken) return;
  StopTaken = true;
  StopSignalNumber = signal;
  if (OnStop) OnStop();
}

void TCliHost::LogWrite(const std::string& text) {
  Log.Write(text);
  if (LogTapped) Context()->Post([this, text] {
    if (OnLogLine) OnLogLine(text);
  });
}

void TCliHost::SetLogTap(std::function<void(const std::string&)> tap) {
  OnLogLine = std::move(tap);
  LogTapped = static_cast<bool>(OnLogLine);
}

void TCliHost::SetLogFiles(std::string file, std::string whenHeld) {
  LogFile = std::move(file);
  LogFileWhenHeld = std::move(whenHeld);
}

std::string ErrorCause(const std::string& message) {
  const size_t lineEnd = message.find('\n');
  if (lineEnd == std::string::npos) return message;
  std::string cause = message.substr(lineEnd + 1);
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r')) cause.pop_back();
  for (char& c : cause)
    if (c == '\n') c = ' ';
  if (cause.empty()) return message.substr(0, lineEnd);
  return cause + " (" + message.substr(0, lineEnd) + ")";
}

void TCliHost::ShowError(const std::string& message) {
  ++ErrorCount;
  LastErrorText = message;
  if (OnBeforeMessage) OnBeforeMessage();
  // The cause leads; the fixed first line of the error follows it.
  std::fprintf(stderr, "qmss: %s\n", ErrorCause(message).c_str());
  std::fflush(stderr);
  if (OnPortError && OnPortError()) {
    // The port is gone: silence is expected until it is back.
    Supervisor.StopWatch();
    return;
  }
  // Otherwise the command line does not rebuild a failed channel: the
  // worker's end routine then closes instead of arming the restart timer.
  CloseRequested = true;
  Finish(ExitFailed);
}

void TCliHost::ViewStateChanged() {
  if (OnStateChanged) OnStateChanged();
}

void TCliHost::ViewUpdate() {
  if (OnStateChanged) OnStateChanged();
}

void TCliHost::CloseMainWindow() { Finish(ExitCode); }

void TCliHost::TextChanged(void* host) {
  auto* self = static_cast<TCliHost*>(host);
  if (self->OnTextChanged) self->OnTextChanged();
}

int TCliHost::StopExitCode() const {
  return StopSignalNumber == SIGTERM ? ExitTerminate : ExitInterrupt;
}

uint64_t TCliHost::DeviceBytes() const { return Session.ModelPtr ? Session.ModelPtr->DeviceBytes() : 0; }

bool TCliHost::DeviceAnswered() const { return DeviceBytes() > 0; }

bool TCliHost::Start(uint8_t operation, int port, std::optional<int> baud, std::optional<char> parity) {
  TSessionSteps& steps = Session.Steps;
  steps.WriteModelIni = false;
  steps.Channels = ChannelFactory;
  steps.Configure = [this, operation, port, baud, parity](TModel& model) {
    TModelSwDl& swdl = model.SwDl;
    swdl.SetOperation(operation);
    if (baud) swdl.SetBaudRate(*baud);
    if (parity) swdl.SetParity(*parity);
    SubscriptionIds[0] = swdl.StateText.Subscribe(TextChanged, this);
    SubscriptionIds[1] = swdl.AddressText.Subscribe(TextChanged, this);
    SubscriptionIds[2] = swdl.UnitText.Subscribe(TextChanged, this);
    Config.Connection = 1;
    Config.Operation = operation;
    Config.Port = port;
  };
  steps.Log = &Log;
  steps.OpenLog = [this] {
    if (Log.Open(LogFile))
      LogInUse = LogFile;
    else if (!LogFileWhenHeld.empty() && Log.Open(LogFileWhenHeld))
      LogInUse = LogFileWhenHeld;
  };
  steps.BeforeModelEnds = [this] {
    TModelSwDl& swdl = Session.ModelPtr->SwDl;
    swdl.StateText.Unsubscribe(SubscriptionIds[0]);
    swdl.AddressText.Unsubscribe(SubscriptionIds[1]);
    swdl.UnitText.Unsubscribe(SubscriptionIds[2]);
  };
  const int errorsBefore = ErrorCount;
  Session.Start();
  return ErrorCount == errorsBefore;
}

int TCliHost::Run() {
  if (!Done) TCliLoop::Events.Run();
  return ExitCode;
}

void TCliHost::Finish(int code) {
  if (Done) return;
  Done = true;
  ExitCode = code;
  TCliLoop::Events.Quit();
}

void TCliHost::Shutdown() {
  Supervisor.End();
  if (!Session.ModelPtr) return;
  // A run stopped a moment ago: a channel whose steps never block has taken
  // the stop at once, and shows it at its next step. Served before the worker
  // is told to end, so that the stop is published and the log gets the run's
  // closing line; a blocking step hands over anyway.
  const TModel& model = *Session.ModelPtr;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(StoppedStatusMs);
  while (IsRunPhase(model.SwDl.RunStatus().Phase) && model.ThreadRunning() &&
         std::chrono::steady_clock::now() < until)
    TCliLoop::Events.ProcessPending(5);
  Session.End();
}
