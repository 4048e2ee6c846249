/*
 * Reads from the device, one parameter at a time, the value it holds, and never writes. A start
 * command moves Ready to StartRequested. StepOther then resets the counters, clears Values and
 * picks the first number, either from Numbers when given or from the loaded list. Each read sends
 * the number in two bytes. Each answer appends the decoded value and picks the next number. When
 * no number is left the run is recorded as completed and the state returns to Ready.
 */
#include "comm/Commpardiff.h"

#include "comm/Channelcodes.h"
#include "comm/Commpardl.h"
#include "core/Host.h"
#include "core/Model.h"

namespace {

// Answered takes the value from AnswerData + 2, past the two number bytes.
constexpr uint8_t CmdRead = 0xD2;  // answered by 0xD3: number (2 bytes), value (7 bytes)
constexpr int ReadAnswerLength = 9;

// clang-format off
constexpr CmExchange ExchangeTable[] = {
    // send state          command  answer length     next state
    {CmParDiff::SendRead,  CmdRead, ReadAnswerLength, CmExchange::Decided},
};
// clang-format on

}  // namespace

CmParDiff::CmParDiff(TModel& model, PortSettings* settings, std::shared_ptr<std::vector<CmDeviceValue>> values,
                     std::shared_ptr<const std::vector<int32_t>> numbers)
    : CmFramed(model, settings, ReplyTimeoutMs, PortError, ExchangeTable),
      Values(std::move(values)),
      Numbers(std::move(numbers)) {}

CmParDiff::~CmParDiff() = default;

// A host-supplied list is enough to start even when the model has no file loaded.
int8_t CmParDiff::OpenedState() { return Numbers || Model.SwDl.HasData() ? Ready : NoList; }

bool CmParDiff::NextNumber(int32_t after, int32_t& number) {
  if (!Numbers) return Model.SwDl.NextParameter(after, number, FileValue);
  // The numbers rise, as the download sends them.
  for (int32_t candidate : *Numbers)
    if (candidate > after) {
      number = candidate;
      return true;
    }
  return false;
}

int32_t CmParDiff::NumberCount() const {
  return Numbers ? static_cast<int32_t>(Numbers->size()) : Model.SwDl.SendableParameterCount();
}

void CmParDiff::StepOther(int8_t state) {
  if (state != StartRequested) return;
  Attempts = 0;
  Done = 0;
  Values->clear();
  Total = NumberCount();
  // The parameter download's rule: the list's sendable parameters in file order.
  const bool found = NextNumber(-1, ParNumber);
  // An empty list completes the run at once, with no request sent.
  if (!found) {
    History.Completed();
    StatusChanged = true;
  }
  State_ = found ? SendRead : Ready;
}

int CmParDiff::Request(int8_t, uint8_t* data) {
  // Low byte first: parameter 300 goes out as 0x2C, 0x01.
  data[0] = static_cast<uint8_t>(ParNumber);
  data[1] = static_cast<uint8_t>(ParNumber >> 8);
  return 2;
}

int8_t CmParDiff::Answered(int8_t, int8_t) {
  Attempts = 0;
  Values->push_back({ParNumber, CmParDl::ValueOfField(AnswerData + 2)});
  ++Done;
  const bool found = NextNumber(ParNumber, ParNumber);
  if (found) return SendRead;
  History.Completed();
  StatusChanged = true;
  return Ready;
}

// Attempts counts time-outs of the current parameter and is reset by its answer; the status text
// shows the next try as Attempts + 1.
void CmParDiff::TimedOut(int8_t) { ++Attempts; }

void CmParDiff::Command(int code) {
  if (State_ == PortError) return;
  if (code == CmCommand::Stop) {
    // Only a stop during a run is recorded as stopped.
    if (State_ > Ready) History.Stopped();
    State_ = Ready;
  } else if (code == CmCommand::Start && State_ == Ready) {
    History.Started();
    Done = 0;
    Total = NumberCount();
    State_ = StartRequested;
  }
}

CmRunStatus CmParDiff::RunStatus() const {
  const int8_t s = State_;
  CmPhase phase = CmPhase::Idle;
  if (s == PortError)
    phase = CmPhase::Failed;
  else if (s >= StartRequested)
    phase = CmPhase::Transferring;
  CmRunStatus status = History.Record(phase);
  if (phase == CmPhase::Transferring) {
    status.DoneUnits = Done;
    status.TotalUnits = Total;
  }
  return status;
}

void CmParDiff::UpdateStatus() {
  Model.SwDl.SetRunStatus(RunStatus());
  std::string text = "-";
  switch (State_.load()) {
    case NoList: text = "No file opened for transfer to device"; break;
    case Ready: text = "Ready for transfer to device"; break;
    case PortError: text = PortErrorText(); break;
    case StartRequested:
    case SendRead:
    case WaitRead:
      text = "Parameter " + std::to_string(ParNumber) + " read.";
      if (Attempts > 0) text += " Attempt " + std::to_string(Attempts + 1);
      break;
    default: break;
  }
  Model.SwDl.StateText.Set(text);
  // exchange clears the flag, so each change notifies the host once.
  if (StatusChanged.exchange(false)) Model.Host().ViewStateChanged();
  ShowPortMessage();
}
