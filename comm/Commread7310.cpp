#include "comm/Commread7310.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/Channelcodes.h"
#include "comm/Commswdl.h"
#include "comm/Commswdl7310log.h"
#include "comm/Statetexts.h"
#include "core/Host.h"
#include "core/Model.h"
#include "hex/Hexfile.h"

namespace {

// Bytes of the boot-loader dialogue, as the download uses them.
constexpr uint8_t Sync = 0x7F;
constexpr uint8_t Ack = 0x79;
constexpr uint8_t Nack = 0x1F;
constexpr uint8_t Asleep = 0x16;
constexpr uint8_t Escape = 0x1B;
constexpr uint8_t EscapeReply = 0x1A;
constexpr uint8_t FirstRouteByte = 0x11;
constexpr uint8_t LastRouteByte = 0x13;
// The commands this channel sends: none of them erases or writes.
constexpr uint8_t GetCode = 0x00;
constexpr uint8_t GetVersionCode = 0x01;
constexpr uint8_t GetIdCode = 0x02;
constexpr uint8_t ReadCode = 0x11;
constexpr uint8_t GoCode = 0x21;

constexpr uint32_t FlashBase = K7310FlashBase;
constexpr int32_t MaxBlock = 256;
constexpr int MaxRetries = 5;
constexpr int NextProcessorPauseMs = 1000;

uint8_t RouteByte(int processor) { return static_cast<uint8_t>(processor + 0x0F); }

// Log lines of the identification, in the form of the download's.
constexpr TAwaitedReply GetAck{"GetComm: No Ack: ", "GetComm: Timeout\r\n"};
constexpr TAwaitedReply GetEnd{"GetData: No Ack: ", "GetData: Timeout\r\n"};
constexpr TAwaitedReply VersionAck{"GetVerComm: No Ack: ", "GetVerComm: Timeout\r\n"};
constexpr TAwaitedReply VersionEnd{"GetVerData: No Ack: ", "GetVerData: Timeout\r\n"};
constexpr TAwaitedReply IdAck{"GetIdComm: No Ack: ", "GetIdComm: Timeout\r\n"};
constexpr TAwaitedReply IdEnd{"GetIdData: No Ack: ", "GetIdData: Timeout\r\n"};
constexpr const char* GetCount = "GetData: Length: ";
constexpr const char* VersionCount = "GetVerData: Length: ";
constexpr const char* IdCount = "GetIdData: Length: ";

}  // namespace

CmRead7310::CmRead7310(TModel& model, PortSettings* settings, std::shared_ptr<CmK7310Job> job)
    : CmBase(model, settings), Job(std::move(job)) {
  Status().Medium = "Serial";
}

void CmRead7310::Open(CmConfig* config) {
  Config = config;
  try {
    OpenLine();
    State = Ready;
  } catch (const ECommError& e) {
    ClosePort();
    State = Error;
    History.Failure(e.what());
    throw;
  }
}

void CmRead7310::OpenLine() {
  OpenPort();
  ApplySettings();
  // The download's read time-outs: 1000 ms, more on slow lines for a block.
  ApplyTimeouts(CmSwDl7310::ReadTimeouts(Settings->BaudRate), CommText::CouldNotApplyTimeouts);
}

// This channel's host ends on a port error: nothing opens the port again.
void CmRead7310::WaitForPort() { Pause(100); }

void CmRead7310::Command(int code) {
  if (code == CmCommand::Stop) {
    int8_t was = State;
    do {
      if (was == Error || was == Ready) return;
    } while (!State.compare_exchange_weak(was, Ready));
    AbortRequest = true;
    History.Stopped();
  } else if (code == CmCommand::Start) {
    AbortRequest = false;
    int8_t expected = Ready;
    if (State.compare_exchange_strong(expected, Start)) History.Started();
  }
}

void CmRead7310::Step() {
  StepState = State;
  if (StepState == Error) {
    WaitForPort();
    return;
  }
  if (StepState == Ready || StepState < Start || StepState > FinalGoAddressAck) {
    AbortRequest = false;
    return;
  }
  int8_t next = StepState;
  try {
    next = Perform(StepState);
  } catch (const ECommError& e) {
    std::string message = e.what();
    if (Port.IsOpen() && Port.HungUp()) message += "\n" + HangupCause();
    History.Failure(message);
    History.Failed();
    State = Error;
    throw ECommError(message);
  }
  int8_t expected = StepState;
  if (State.compare_exchange_strong(expected, next) && RunCompleted) History.Completed();
  RunCompleted = false;
  if (AbortRequest.exchange(false)) StatusChanged = true;
}

int8_t CmRead7310::Perform(int8_t state) {
  switch (state) {
    case Start: return StartRun();
    case Connect: return SendConnectByte();
    case ConnectReply: return TakeConnectReply();

    case GetCommand: SendCommandFrame(GetCode); return GetReply;
    case GetReply: return TakeGetReply();
    case VersionCommand: SendCommandFrame(GetVersionCode); return VersionReply;
    case VersionReply: return TakeVersionReply();
    case IdCommand: SendCommandFrame(GetIdCode); return IdReply;
    case IdReply: return TakeIdReply();

    case ReadCommand: SendCommandFrame(ReadCode); return ReadCommandAck;
    case ReadCommandAck: return TakeReadCommandAck();
    case ReadAddress: SendAddress(FlashBase + static_cast<uint32_t>(Offset)); return ReadAddressAck;
    case ReadAddressAck: return Acknowledged(SwDl7310Log::ReadAddress) ? ReadLength : Retry(ReadCommand);
    case ReadLength:
      SendBytes({static_cast<uint8_t>(CurLength - 1), static_cast<uint8_t>(~(CurLength - 1))});
      return ReadLengthAck;
    case ReadLengthAck: return Acknowledged(SwDl7310Log::ReadLength) ? ReadData : Retry(ReadCommand);
    case ReadData: return TakeBlock();

    case GoCommand: SendCommandFrame(GoCode); return GoCommandAck;
    case GoCommandAck: {
      int got = -1;
      if (Acknowledged(SwDl7310Log::GoCommand, &got)) {
        Unconfirmed = -1;
        return GoAddress;
      }
      if (got >= 0 && Unconfirmed >= 0) {
        // The last block left bytes behind: it was shifted; read again.
        RollBack();
        Unit().Complete = false;
        return Retry(ReadCommand);
      }
      return Retry(GoCommand);
    }
    case GoAddress: SendAddress(FlashBase); return GoAddressAck;
    case GoAddressAck: return Acknowledged(SwDl7310Log::GoAddress) ? GoAcknowledged() : Retry(GoCommand);
    case NextProcessor: Pause(NextProcessorPauseMs); return Connect;

    case FinalEscape: Pause(100); SendBytes({Escape}); return FinalEscapeReply;
    case FinalEscapeReply: return TakeFinalEscapeReply();
    case FinalConnect: Pause(100); SendBytes({Sync}); return FinalConnectReply;
    case FinalConnectReply: return TakeFinalConnectReply();
    case FinalGoCommand: SendCommandFrame(GoCode); return FinalGoCommandAck;
    case FinalGoCommandAck: return ReadByte() == Ack ? FinalGoAddress : FinalConnect;
    case FinalGoAddress: SendAddress(FlashBase); return FinalGoAddressAck;
    case FinalGoAddressAck: return FinalGoAcknowledged();
    default: return state;
  }
}

int8_t CmRead7310::FirstProcessorFrom(int p) const {
  for (; p <= K7310ProcessorCount; ++p)
    if (Job->Units[p - 1].Wanted) return static_cast<int8_t>(p);
  return 0;
}

int8_t CmRead7310::StartRun() {
  Pause(100);
  if (LineMayBeRouted) WaitForRouteRelease();
  if (!Port.IsOpen()) OpenLine();
  if (!Port.DiscardInput()) throw ECommError(CommText::CouldNotReadStx);
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const K7310Processor& processor = K7310Processors[p];
    CmK7310Unit unit;
    unit.Wanted = Job->Wanted[p];
    if (Job->Task == CmK7310Task::Read) unit.Length = processor.RangeSize;
    if (Job->Task == CmK7310Task::Verify) {
      unit.Length = Job->File ? Job->File->BlockLength(processor.RangeStart, processor.RangeSize) : -1;
      unit.Wanted = unit.Wanted && unit.Length > 0;
    }
    if (unit.Length > 0) unit.Flash.assign(static_cast<size_t>(unit.Length), 0xFF);
    Job->Units[p] = std::move(unit);
  }
  Processor = FirstProcessorFrom(1);
  Routed = false;
  AnyAnswered = false;
  RetryCount = 0;
  ConnectFailures = 0;
  ConnectGotBytes = false;
  if (Processor == 0) {
    RunCompleted = true;
    StatusChanged = true;
    return Ready;
  }
  return Connect;
}

int8_t CmRead7310::SendConnectByte() {
  Pause(100);
  if (Processor == 1 || Routed) {
    SendBytes({Sync});
  } else {
    if (LineMayBeRouted) WaitForRouteRelease();
    LineMayBeRouted = true;
    SendBytes({RouteByte(Processor)});
  }
  return ConnectReply;
}

int8_t CmRead7310::TakeConnectReply() {
  const int reply = ReadByte();
  if (reply < 0) return ConnectFailed(false);
  const bool toProcessor = Processor == 1 || Routed;
  if (reply == Asleep && Processor == 1) {
    SendWakeUp();
    return Connect;
  }
  if (Processor > 1 && !Routed && reply == RouteByte(Processor)) {
    Routed = true;
    return Connect;
  }
  if ((reply == Ack || reply == Nack) && toProcessor) return Opened();
  if (reply == Asleep || (reply >= FirstRouteByte && reply <= LastRouteByte) || reply == Ack || reply == Nack)
    return ConnectReply;  // an answer of the device, to another byte: read again
  return ConnectFailed(true);
}

int8_t CmRead7310::ConnectFailed(bool gotBytes) {
  ConnectGotBytes = ConnectGotBytes || gotBytes;
  ++ConnectFailures;
  // A route may have dropped meanwhile: the next attempt routes again, so
  // that its 0x7F never reaches the main processor in its place.
  if (Processor > 1) Routed = false;
  if (ConnectFailures < ConnectAttempts) return Connect;
  CmK7310Unit& unit = Unit();
  unit.Silence = ConnectGotBytes ? CmSilence::WrongLine : CmSilence::NoAnswer;
  if (Processor == 1) {
    // The others are reached through the main processor's program.
    for (int p = 2; p <= K7310ProcessorCount; ++p)
      if (Job->Units[p - 1].Wanted) Job->Units[p - 1].Skipped = true;
    Processor = K7310ProcessorCount;
  }
  return AfterProcessor();
}

int8_t CmRead7310::Opened() {
  CmK7310Unit& unit = Unit();
  // A session opened again after failed replies carries on where it was.
  const bool again = unit.Answered;
  unit.Answered = true;
  unit.Silence = CmSilence::None;
  AnyAnswered = true;
  RetryCount = 0;
  ConnectFailures = 0;
  ConnectGotBytes = false;
  if (Job->Task == CmK7310Task::Identify) return GetCommand;
  if (!again) {
    Offset = 0;
    Refusals = 0;
    Unconfirmed = -1;
    LastBlock = -1;
    SuspectOffset = -1;
  }
  return NextBlockOrGo();
}

int8_t CmRead7310::TakeGetReply() {
  if (!Acknowledged(GetAck)) return Retry(GetCommand);
  uint8_t count = 0;
  if (!ReadExactly(&count, 1, GetCount)) return Retry(GetCommand);
  // The version, then count command codes.
  const int32_t follow = count + 1;
  if (!ReadExactly(RxBuffer, follow, GetCount)) return Retry(GetCommand);
  if (!Acknowledged(GetEnd)) return Retry(GetCommand);
  CmK7310Unit& unit = Unit();
  unit.BootVersion = RxBuffer[0];
  unit.Commands.assign(RxBuffer + 1, RxBuffer + follow);
  RetryCount = 0;
  return VersionCommand;
}

int8_t CmRead7310::TakeVersionReply() {
  if (!Acknowledged(VersionAck)) return Retry(VersionCommand);
  if (!ReadExactly(RxBuffer, 3, VersionCount)) return Retry(VersionCommand);
  if (!Acknowledged(VersionEnd)) return Retry(VersionCommand);
  CmK7310Unit& unit = Unit();
  unit.VersionByte = RxBuffer[0];
  unit.OptionBytes[0] = RxBuffer[1];
  unit.OptionBytes[1] = RxBuffer[2];
  RetryCount = 0;
  return IdCommand;
}

int8_t CmRead7310::TakeIdReply() {
  if (!Acknowledged(IdAck)) return Retry(IdCommand);
  uint8_t count = 0;
  if (!ReadExactly(&count, 1, IdCount)) return Retry(IdCommand);
  const int32_t follow = count + 1;  // the product id, most significant byte first
  if (!ReadExactly(RxBuffer, follow, IdCount)) return Retry(IdCommand);
  if (!Acknowledged(IdEnd)) return Retry(IdCommand);
  int id = 0;
  for (int32_t i = 0; i < follow && i < 4; ++i) id = (id << 8) | RxBuffer[i];
  CmK7310Unit& unit = Unit();
  unit.ProductId = id;
  unit.Identified = true;
  RetryCount = 0;
  return GoCommand;
}

bool CmRead7310::FileHoldsBlock(int32_t offset, int32_t length) const {
  for (int32_t i = 0; i < length; ++i)
    if (FileByte(offset + i) >= 0) return true;
  return false;
}

int CmRead7310::FileByte(int32_t offset) const {
  if (!Job->File) return -1;
  return Job->File->ByteAt(K7310Processors[Processor - 1].RangeStart + offset);
}

int8_t CmRead7310::NextBlockOrGo() {
  CmK7310Unit& unit = Unit();
  if (Job->Task == CmK7310Task::Verify) {
    // Only the blocks the file holds data in.
    while (Offset < unit.Length && !FileHoldsBlock(Offset, std::min(MaxBlock, unit.Length - Offset)))
      Offset += MaxBlock;
  }
  if (Offset < unit.Length) {
    CurLength = std::min(MaxBlock, unit.Length - Offset);
    return ReadCommand;
  }
  unit.Complete = true;
  return GoCommand;
}

int8_t CmRead7310::TakeReadCommandAck() {
  int got = -1;
  if (Acknowledged(SwDl7310Log::ReadCommand, &got)) {
    Refusals = 0;
    Unconfirmed = -1;
    return ReadAddress;
  }
  if (got >= 0 && Unconfirmed >= 0) {
    // Bytes left behind by the last block (whatever their value): it was
    // shifted; read again.
    RollBack();
  } else if (got == Nack) {
    // A part with read protection refuses the command itself, every time.
    if (++Refusals >= RefusalsForProtection) {
      Unit().Protected = true;
      return GoCommand;
    }
  }
  return Retry(ReadCommand);
}

void CmRead7310::RollBack() {
  Offset = Unconfirmed;
  CurLength = std::min(MaxBlock, Unit().Length - Offset);
  Unconfirmed = -1;
  LastBlock = -1;
}

int8_t CmRead7310::TakeBlock() {
  if (!ReadExactly(RxBuffer, CurLength, SwDl7310Log::ReadBackCount)) return Retry(ReadCommand);
  RetryCount = 0;
  CmK7310Unit& unit = Unit();
  if (Job->Task == CmK7310Task::Read) {
    std::memcpy(unit.Flash.data() + Offset, RxBuffer, static_cast<size_t>(CurLength));
    // A left-behind byte that happened to read as an acknowledge shifts the
    // next block too: a shift found goes back over the last two blocks.
    Unconfirmed = LastBlock >= 0 ? LastBlock : Offset;
    LastBlock = Offset;
    Offset += CurLength;
    return NextBlockOrGo();
  }
  bool differs = false;
  for (int32_t i = 0; i < CurLength && !differs; ++i) {
    const int want = FileByte(Offset + i);
    differs = want >= 0 && RxBuffer[i] != want;
  }
  if (differs) {
    const bool agrees = SuspectOffset == Offset && Suspect.size() == static_cast<size_t>(CurLength) &&
                        std::equal(Suspect.begin(), Suspect.end(), RxBuffer);
    if (!agrees) {
      Suspect.assign(RxBuffer, RxBuffer + CurLength);
      SuspectOffset = Offset;
      return ReadCommand;
    }
  }
  SuspectOffset = -1;
  CompareBlock(Offset, CurLength);
  Offset += CurLength;
  return NextBlockOrGo();
}

void CmRead7310::CompareBlock(int32_t offset, int32_t length) {
  CmK7310Unit& unit = Unit();
  std::memcpy(unit.Flash.data() + offset, RxBuffer, static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) {
    const int want = FileByte(offset + i);
    if (want < 0 || RxBuffer[i] == want) continue;
    if (unit.FirstDifference < 0) unit.FirstDifference = offset + i;
    ++unit.Differences;
  }
}

int8_t CmRead7310::GoAcknowledged() {
  // After a Go the device routes the line back to the main processor.
  LineMayBeRouted = false;
  return AfterProcessor();
}

int8_t CmRead7310::AfterProcessor() {
  StatusChanged = true;
  const int8_t next = FirstProcessorFrom(Processor + 1);
  if (next != 0) {
    Processor = next;
    Routed = false;
    RetryCount = 0;
    ConnectFailures = 0;
    ConnectGotBytes = false;
    Offset = 0;
    return NextProcessor;
  }
  Processor = 0;
  if (AnyAnswered) return FinalEscape;
  RunCompleted = true;
  return Ready;
}

int8_t CmRead7310::TakeFinalEscapeReply() {
  if (ReadByte() != EscapeReply) return FinalEscape;
  Advance(FinalConnect);
  SendWakeUp();
  return FinalConnect;
}

int8_t CmRead7310::TakeFinalConnectReply() {
  const int reply = ReadByte();
  if (reply < 0) return FinalConnect;
  return reply == Ack || reply == Nack ? FinalGoCommand : FinalEscape;
}

int8_t CmRead7310::FinalGoAcknowledged() {
  if (ReadByte() != Ack) return FinalConnect;
  StatusChanged = true;
  RunCompleted = true;
  return Ready;
}

bool CmRead7310::Acknowledged(const TAwaitedReply& reply, int* gotByte) {
  const int got = ReadByte();
  if (gotByte) *gotByte = got;
  if (got == Ack) return true;
  if (got < 0) {
    LogLine(reply.TimeoutText);
  } else {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02x\r\n", static_cast<unsigned>(got & 0xFF));
    LogLine(std::string(reply.NoAckPrefix) + digits);
  }
  return false;
}

bool CmRead7310::ReadExactly(uint8_t* buffer, int32_t count, const char* countPrefix) {
  const size_t got = ReadPort(buffer, static_cast<size_t>(count), CommText::CouldNotReadStx);
  if (static_cast<int32_t>(got) == count) return true;
  char counts[32];
  std::snprintf(counts, sizeof counts, "%d %d\r\n", static_cast<int>(got), static_cast<int>(count));
  LogLine(std::string(countPrefix) + counts);
  return false;
}

int8_t CmRead7310::Retry(int8_t commandState) {
  ++RetryCount;
  Pause(100);
  Port.WaitUntilSent();
  if (Port.IsOpen() && !Port.DiscardInput()) throw ECommError(CommText::CouldNotReadStx);
  if (RetryCount <= MaxRetries) return commandState;
  // The sixth failure in a row: open the session again (the device answers
  // 0x7F in a session with a NACK, which counts as opened) and carry on.
  RetryCount = 0;
  Routed = false;
  return Connect;
}

void CmRead7310::SendBytes(std::initializer_list<uint8_t> bytes) {
  size_t n = 0;
  for (uint8_t b : bytes) TxBuffer[n++] = b;
  WritePort(TxBuffer, n);
}

void CmRead7310::SendCommandFrame(uint8_t code) { SendBytes({code, static_cast<uint8_t>(~code)}); }

void CmRead7310::SendAddress(uint32_t address) {
  const auto b0 = static_cast<uint8_t>(address >> 24);
  const auto b1 = static_cast<uint8_t>(address >> 16);
  const auto b2 = static_cast<uint8_t>(address >> 8);
  const auto b3 = static_cast<uint8_t>(address);
  SendBytes({b0, b1, b2, b3, static_cast<uint8_t>(b0 ^ b1 ^ b2 ^ b3)});
}

void CmRead7310::SendWakeUp() {
  SendBytes({'B', 'O', 'O', 'T'});
  ReadPort(RxBuffer, sizeof RxBuffer, CommText::CouldNotReadStx);
  Pause(1000);
}

int CmRead7310::ReadByte() {
  uint8_t b = 0;
  return ReadPort(&b, 1, CommText::CouldNotReadStx) == 1 ? b : -1;
}

void CmRead7310::WaitForRouteRelease() {
  Clock().SleepUntil(Port.LastLineActivity() + std::chrono::milliseconds(CmSwDl7310::RouteReleaseMs));
  LineMayBeRouted = false;
}

void CmRead7310::Pause(int ms) { Clock().Sleep(std::chrono::milliseconds(ms)); }

void CmRead7310::LogLine(const std::string& text) {
  History.Failure(text);
  Model.Host().LogWrite(text);
}

void CmRead7310::Advance(int8_t next) {
  int8_t expected = StepState;
  if (State.compare_exchange_strong(expected, next)) StepState = next;
}

CmRunStatus CmRead7310::RunStatus() const {
  const int state = State;
  CmPhase phase = CmPhase::Idle;
  if (state == Error)
    phase = CmPhase::Failed;
  else if (state == Start || state == Connect || state == ConnectReply)
    phase = CmPhase::Connecting;
  else if (state >= GetCommand && state <= ReadData)
    phase = CmPhase::Transferring;
  else if (state >= GoCommand && state <= FinalGoAddressAck)
    phase = CmPhase::Finishing;
  CmRunStatus status = History.Record(phase);
  const bool onPart = phase == CmPhase::Connecting || phase == CmPhase::Transferring;
  if (onPart && Processor >= 1 && Processor <= K7310ProcessorCount) status.Part = Processor - 1;
  if (phase == CmPhase::Transferring && status.Part != CmRunStatus::NoPart && Job->Task != CmK7310Task::Identify) {
    status.DoneUnits = Offset;
    status.TotalUnits = std::max(Job->Units[status.Part].Length, 0);
    status.Offset = Offset;
  }
  return status;
}

void CmRead7310::UpdateStatus() {
  Model.SwDl.SetRunStatus(RunStatus());
  const int state = State;
  const std::string name = Processor >= 1 && Processor <= K7310ProcessorCount ? K7310Processors[Processor - 1].Name : "";
  std::string stateText = "-";
  std::string address;
  std::string unit = state <= ReadData ? name : "";
  const char* work = Job->Task == CmK7310Task::Identify ? "Identifying"
                     : Job->Task == CmK7310Task::Read  ? "Reading"
                                                       : "Verifying";
  if (state == Ready)
    stateText = "Ready";
  else if (state == Start)
    stateText = "Starting";
  else if (state == Error)
    stateText = CmStateText::PortError;
  else if (state == Connect || state == ConnectReply)
    stateText = "Connecting";
  else if (state >= GetCommand && state <= ReadData) {
    stateText = work;
    if (Job->Task != CmK7310Task::Identify) address = std::to_string(Offset);
  } else if (state >= GoCommand && state <= NextProcessor)
    stateText = "Re-booting device";
  else if (state >= FinalEscape && state <= FinalConnectReply)
    stateText = "Final reboot: Connecting";
  else if (state >= FinalGoCommand && state <= FinalGoAddressAck)
    stateText = "Final reboot";
  Model.SwDl.StateText.Set(stateText);
  Model.SwDl.AddressText.Set(address);
  Model.SwDl.UnitText.Set(unit);
  if (StatusChanged.exchange(false)) Model.Host().ViewStateChanged();
}
