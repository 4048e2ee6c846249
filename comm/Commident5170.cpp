/*
 * Asks a TRX5170L boot loader who it is by running two table exchanges through CmFramed: the
 * connect, then the revision request. A start moves Ready to StartRequested, and StepOther clears
 * the shared result and enters SendConnect. CmFramed then sends each request and, on its matching
 * answer, calls Answered, which copies the data into Result. A reply time-out sends the request
 * again, and only connect time-outs are counted, for the status text.
 */
#include "comm/Commident5170.h"

#include "comm/Channelcodes.h"
#include "comm/Statetexts.h"
#include "core/Host.h"
#include "core/Model.h"

namespace {

constexpr uint8_t CmdConnect = 0x00;   // answered by 0x01 with 3 data bytes
constexpr uint8_t CmdRevision = 0xE0;  // answered by 0xE1 with 10 data bytes
constexpr int ConnectAnswerLength = 3;
constexpr int RevisionAnswerLength = 10;

// clang-format off
constexpr CmExchange ExchangeTable[] = {
    // send state                 command      answer length          next state
    {CmIdent5170::SendConnect,    CmdConnect,  ConnectAnswerLength,   CmIdent5170::SendRevision},
    {CmIdent5170::SendRevision,   CmdRevision, RevisionAnswerLength,  CmExchange::Decided},
};
// clang-format on

}  // namespace

CmIdent5170::CmIdent5170(TModel& model, PortSettings* settings, std::shared_ptr<CmTrx5170Identity> result)
    : CmFramed(model, settings, ReplyTimeoutMs, PortError, ExchangeTable), Result(std::move(result)) {}

CmIdent5170::~CmIdent5170() = default;

// The boot loader listens at 1200 baud until it is told another rate, which
// this channel never does.
void CmIdent5170::ApplyLineSettings() {
  // Changes a copy, so the channel's stored settings keep their own rate and only the opened port
  // runs at 1200 baud.
  PortSettings slow = *Settings;
  slow.BaudRate = ConnectBaudRate;
  ApplySettings(&slow);
}

void CmIdent5170::StepOther(int8_t state) {
  if (state != StartRequested) return;
  // Clears the previous run's counts and result, since the host keeps reading the same shared
  // Result.
  Attempts = 0;
  *Result = CmTrx5170Identity{};
  State_ = SendConnect;
}

int8_t CmIdent5170::Answered(int8_t sendState, int8_t next) {
  if (sendState == SendConnect) {
    Result->Connected = true;
    Result->Connect.assign(AnswerData, AnswerData + ConnectAnswerLength);
    return next;
  }
  // With two exchanges in the table, any other sendState is the revision answer; returning Ready
  // ends the run instead of using the table's Decided.
  Result->Revision.assign(AnswerData, AnswerData + RevisionAnswerLength);
  History.Completed();
  StatusChanged = true;
  return Ready;
}

void CmIdent5170::TimedOut(int8_t sendState) {
  if (sendState == SendConnect) ++Attempts;
}

void CmIdent5170::Command(int code) {
  if (State_ == PortError) return;
  if (code == CmCommand::Stop) {
    // Only a stop from a running state (above Ready) is recorded in the history.
    if (State_ > Ready) History.Stopped();
    State_ = Ready;
  } else if (code == CmCommand::Start && State_ == Ready) {
    History.Started();
    State_ = StartRequested;
  }
}

CmRunStatus CmIdent5170::RunStatus() const {
  const int8_t s = State_;
  CmPhase phase = CmPhase::Idle;
  if (s == PortError)
    phase = CmPhase::Failed;
  else if (s == StartRequested || s == SendConnect || s == WaitConnect)
    phase = CmPhase::Connecting;
  else if (s >= SendRevision)
    phase = CmPhase::Transferring;
  return History.Record(phase);
}

void CmIdent5170::UpdateStatus() {
  Model.SwDl.SetRunStatus(RunStatus());
  std::string text = "-";
  switch (State_.load()) {
    case Ready: text = "Ready"; break;
    case PortError: text = PortErrorText(); break;
    case StartRequested:
    case SendConnect:
    case WaitConnect: text = "Connecting " + std::to_string(Attempts.load()); break;
    case SendRevision:
    case WaitRevision: text = "Aqquiring BIOS revision"; break;
    default: break;
  }
  Model.SwDl.StateText.Set(text);
  // The exchange clears the flag, so the host hears of a finished run once.
  if (StatusChanged.exchange(false)) Model.Host().ViewStateChanged();
  ShowPortMessage();
}
