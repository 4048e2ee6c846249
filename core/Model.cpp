#include "core/Model.h"

#include <utility>

#include "files/Inifile.h"
#include "comm/Channelcodes.h"
#include "comm/Channels.h"
#include "comm/Commbase.h"
#include "comm/Commthrd.h"
#include "comm/Portmap.h"
#include "core/Host.h"

TModel::TModel(THost& host, bool writeIniAtExit)
    : HostRef(host),
      WriteIniAtExit(writeIniAtExit),
      ChannelFactory(CreateChannel),
      tmCommTimeout(host.Loop(), [this](uint64_t generation) { ReplyTimerExpired(generation); }) {
  // The log's line names the run as it was when it started.
  SwDl.OnRunStarted = [this] {
    RunLook = Look;
    if (RunLook) {
      RunLabel = TRunLabel{};
      RunLabel.OperationId = RunLook->Operation;
      RunLabel.Operation = RunLook->LogOperation;
      LookRecord = RunLook->RecordOperation;
      RunLabel.File = RunLook->File;
      RunLabel.Port = PortName();
      RunLabel.Units = RunLook->UnitWord;
      HostRef.RunStarted();
      return;
    }
    const TOperation* op = FindOperation(SwDl.GetOperation());
    RunLabel.OperationId = SwDl.GetOperation();
    RunLabel.Operation = op ? op->Name : "";
    LookRecord.clear();
    RunLabel.File = SwDl.DisplayFileName();
    // A run that could not begin has no channel to name its port.
    RunLabel.Port = Channel ? PortName() : PortShownName(HostRef.Config.Port);
    RunLabel.Verifies = SwDl.IsK7310Download();
    const uint8_t kind = SwDl.OperationKind();
    RunLabel.Units = kind == KindParameterDownload ? "parameters" : kind == KindParameterUpload ? "lines" : "bytes";
    RunLabel.ImageSums = kind == KindSoftwareDownload ? SwDl.CurrentImageChecksum() : std::nullopt;
    RunLabel.Backup = std::exchange(NextRunBackup, std::string());
    HostRef.RunStarted();
  };
  SwDl.OnRunEnded = [this](const TRunEnd& ended) {
    TRunEnd end = ended;
    if (RunLook) {
      // A looking run that completed is named by what it found.
      Finding = TLookFinding{};
      if (end.Outcome == CmPhase::Done && RunLook->Conclude) {
        Finding = RunLook->Conclude();
        end.Verdict = LookVerdict(Finding.End, RunLook->Success);
        end.Cause = Finding.End == TLookEnd::Done ? std::string() : Finding.Cause;
        if (Finding.Units >= 0) end.Units = Finding.Units;
      } else {
        Finding.End = TLookEnd::Failed;
        Finding.Cause = end.Outcome == CmPhase::Stopped ? "stopped" : end.Cause;
        if (end.Outcome == CmPhase::Failed && RunLook->Salvage && RunLook->Salvage(Finding))
          end.Failure = end.Cause = Finding.Cause;
      }
      RunLook.reset();
    }
    HostRef.LogWrite(RunEndLine(RunLabel, end));
    HostRef.RunEnded(end);
  };
  const TIniFile ini(HostRef.IniFileName());
  SwDl.SetOperation(OperationIdOf(ini.ReadString("CONFIG", "OPERATION", "None")));
  for (const TOperation& op : Operations) {
    PortSettings* settings = SwDl.OpState(op.Id).Settings.get();
    if (!settings) continue;
    settings->BaudRate = ini.ReadInteger(op.Name, "BAUDRATE", 1200);
    const std::string parity = ini.ReadString(op.Name, "PARITY", "E");
    // Only the first character counts; an empty value leaves the character
    // code 0, which the port refuses as invalid settings.
    settings->Parity = parity.empty() ? '\0' : parity[0];
  }
}

TModel::~TModel() {
  if (WriteIniAtExit) WriteIniKeys();
  ShuttingDown = true;
  tmCommTimeout.Stop();
  if (Thread) {
    // Normally the thread has ended by now. If not, stop it and keep serving
    // its hand-overs until it has left, so that it is never left blocked in
    // one while this thread waits for it.
    Thread->Terminate();
    while (!Thread->HasEnded()) HostRef.Loop().ProcessPending(5);
    Thread->WaitEnded();
  }
  // The window closes in the middle of a run: its line goes to the log
  // before the stop banner.
  SwDl.ChannelGone();
  Thread.reset();
  Channel.reset();
}

void TModel::WriteIniKeys() {
  TIniFile ini(HostRef.IniFileName());
  ini.WriteString("CONFIG", "OPERATION", Operations[0].Name);
  if (const TOperation* op = FindOperation(SwDl.GetOperation()))
    ini.WriteString("CONFIG", "OPERATION", op->Name);
  for (const TOperation& op : Operations) {
    const PortSettings* settings = SwDl.OpState(op.Id).Settings.get();
    if (!settings) continue;
    ini.WriteInteger(op.Name, "BAUDRATE", settings->BaudRate);
    // No letter (an empty value read at start) is written back empty, never
    // as a NUL character that would lose the key's text for good.
    ini.WriteString(op.Name, "PARITY", settings->Parity ? std::string(1, settings->Parity) : std::string());
  }
}

void TModel::Restart(CmConfig& config) {
  if (ShuttingDown) return;
  if (Thread) {
    Thread->WaitEnded();
    HostRef.CommEnded = true;
    Thread.reset();
  }
  // A run the old channel left running (the communication was stopped for
  // a new operation or new settings) has ended.
  SwDl.ChannelGone();
  Channel.reset();
  tmCommTimeout.Stop();
  NextRunBackup.clear();

  // The channel works on its own copy of the line settings, so that the
  // settings dialog can change the operation's record while the old channel
  // still runs; the copy is taken anew at every restart.
  ChannelSettings.reset();
  // A looking run uses the line settings of its device's operation.
  const uint8_t operation = Look ? Look->Operation : config.Operation;
  if (const PortSettings* settings = SwDl.OpState(operation < OperationCount ? operation : 0).Settings.get())
    ChannelSettings = std::make_unique<PortSettings>(*settings);
  const TChannelFactory& factory = !Look ? ChannelFactory : LookChannelFactory ? LookChannelFactory : Look->Factory;
  Channel = factory(*this, config, ChannelSettings.get());
  ++RestartCount;
  Thread = std::make_unique<TCommThread>(&config, Channel.get(), HostRef);
}

void TModel::FailRunUnstarted(const std::string& cause) {
  CmRunStatus status;
  status.Phase = CmPhase::Connecting;
  SwDl.SetRunStatus(status);
  status.Phase = CmPhase::Failed;
  status.Cause = cause;
  status.LastFailure = cause;
  SwDl.SetRunStatus(status);
}

uint8_t TModel::RunKind() const {
  // A looking channel starts, stops and transfers as a download does.
  if (Look || RunLook) return static_cast<uint8_t>(KindSoftwareDownload);
  return SwDl.OperationKind();
}

void TModel::SetLook(std::shared_ptr<const TRunLook> look) {
  Look = std::move(look);
  if (Look) SwDl.LookParts = Look->PartUnits;
  SwDl.LookRun = Look != nullptr;
}

uint64_t TModel::DeviceBytes() const { return Channel ? Channel->BytesReceived() : 0; }

void TModel::StopCommunication() {
  if (Thread) Thread->Terminate();
}

void TModel::ChannelCommand(int code) {
  if (Channel) Channel->RunCommand(code);
}

void TModel::SendCommand(int code) {
  ChannelCommand(code);
  SwDl.CommandIssued = true;
  HostRef.ViewStateChanged();
}

void TModel::Start() {
  SwDl.ClearRunOutcome();
  switch (RunKind()) {
    case KindSoftwareDownload:
    case KindParameterDownload:
      ChannelCommand(CmCommand::Start);
      break;
    case KindParameterUpload:
      if (ChannelState() != CmState::UploadIdle) {
        ChannelCommand(CmCommand::StopReceiving);
        SwDl.ReceiveStopped = true;
      } else {
        ChannelCommand(CmCommand::StartReceiving);
      }
      break;
    default:
      break;
  }
  SwDl.CommandIssued = true;
  HostRef.ViewStateChanged();
}

void TModel::Abort() {
  switch (RunKind()) {
    case KindSoftwareDownload:
    case KindParameterDownload:
      ChannelCommand(CmCommand::Stop);
      break;
    case KindParameterUpload:
      ChannelCommand(CmCommand::StopReceiving);
      SwDl.ReceiveStopped = true;
      break;
    default:
      break;
  }
  SwDl.CommandIssued = true;
  HostRef.ViewStateChanged();
}

std::string TModel::PortName() const { return Channel ? Channel->PortName() : std::string(); }

void TModel::ListOperations(std::vector<std::string>& list) {
  list.clear();
  for (const TOperation& op : Operations) list.emplace_back(op.Name);
}

void TModel::StartReplyTimer(int milliseconds) { tmCommTimeout.Start(milliseconds); }

void TModel::StopReplyTimer() { tmCommTimeout.Stop(); }

void TModel::ReplyTimeout() {
  tmCommTimeout.Stop();
  if (Channel) Channel->RunTimerEvent(CmReplyTimerEvent);
}

void TModel::ReplyTimerExpired(uint64_t generation) {
  if (!Channel) return;
  // The answer may have come while this expiry waited for the step in
  // progress; the step then disarmed or re-armed the timer and the expiry no
  // longer belongs to the request the channel waits for.
  Channel->RunTimerEvent(CmReplyTimerEvent, [this, generation] {
    if (generation != tmCommTimeout.Generation()) return false;
    tmCommTimeout.Stop();
    return true;
  });
}

int TModel::ChannelState() const { return Channel ? Channel->GetState() : -1; }

bool TModel::InTransfer() const {
  const int s = ChannelState();
  switch (RunKind()) {
    case KindSoftwareDownload:
    case KindParameterDownload:
      return s >= CmState::FirstBusy && s != CmState::PortAbsent;
    case KindParameterUpload:
      return s == CmState::Receiving;
    default:
      return false;
  }
}

bool TModel::ThreadRunning() const { return Thread && !Thread->HasEnded(); }
