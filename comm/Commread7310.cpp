/*
 * Reads a K7310 device's processors without writing: it identifies each boot loader, reads its
 * flash into the job, or reads the blocks a file holds and compares them. Command and Step share
 * State_ and move it only by compare-exchange, so a stop that lands while a step runs wins over
 * that step's result. Each Step runs one state through Perform; the connect, Go and the final
 * reboot go to the link, which calls back into ProcessorOpened, ConnectGaveUp, TooManyFailures and
 * AfterProcessor. StartRun must fill Job->Units before any other state, since every later step
 * reads the unit of Processor. UpdateStatus and RunStatus only read what the steps leave behind.
 */
#include "comm/Commread7310.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "comm/Channelcodes.h"
#include "comm/Commswdl7310log.h"
#include "comm/Statetexts.h"
#include "core/Host.h"
#include "core/Model.h"
#include "hex/Hexfile.h"

namespace {

// Each processor's flash is read from this address plus the offset within its range; the file's
// byte for the same offset lies at the range's start in the combined image (see FileByte).
constexpr uint32_t FlashBase = K7310FlashBase;

// The link's shared states, given as this channel's numbers, so that PerformLink and
// ShownLinkState work on State_ as it stands.
constexpr CmLinkStates LinkStates{
    CmRead7310::Ready, CmRead7310::Start,
    CmRead7310::Connect, CmRead7310::ConnectReply, CmRead7310::RouteCheck, CmRead7310::ReleaseMain,
    CmRead7310::GoCommand, CmRead7310::GoCommandAck, CmRead7310::GoAddress, CmRead7310::GoAddressAck,
    CmRead7310::NextProcessor,
    CmRead7310::FinalEscape, CmRead7310::FinalEscapeReply, CmRead7310::FinalConnect, CmRead7310::FinalConnectReply,
    CmRead7310::FinalGoCommand, CmRead7310::FinalGoCommandAck, CmRead7310::FinalGoAddress,
    CmRead7310::FinalGoAddressAck};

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
    : CmLink7310(model, settings, Error, LinkStates), Job(std::move(job)) {
  Status().Medium = "Serial";
  State_ = Ready;
}

void CmRead7310::Open(CmConfig* config) {
  OpenOrWait(config);
  Processor = 0;
  AbortRequest = false;
}

void CmRead7310::Command(int code) {
  // The loop retries when the worker moves State_ between the load and the exchange; a stop while
  // Ready or in Error changes nothing and records nothing.
  if (code == CmCommand::Stop) {
    int8_t was = State_;
    do {
      if (was == Error || was == Ready) return;
    } while (!State_.compare_exchange_weak(was, Ready));
    AbortRequest = true;
    History.Stopped();
  } else if (code == CmCommand::Start) {
    // In Error a start only asks for another port attempt; a run starts from Ready alone, so a
    // start during a run is ignored.
    if (State_ == Error) {
      RequestPortAttempt();
      return;
    }
    AbortRequest = false;
    int8_t expected = Ready;
    if (State_.compare_exchange_strong(expected, Start)) History.Started();
  }
}

// StepState is the state this step works on; the exchange at the end puts the next state in only
// if no stop replaced it meanwhile, and the completion counts only then.
void CmRead7310::Step() {
  StepState = State_;
  if (StepState == Error) {
    WaitForPort();
    return;
  }
  // Ready and states outside the run do no work; clearing AbortRequest here keeps a stop that came
  // between runs from cutting the next run's first step short.
  if (StepState == Ready || StepState < Start || StepState > FinalGoAddressAck) {
    if (StepState == Ready) WatchForHangup(StepState);
    AbortRequest = false;
    return;
  }
  int8_t next = StepState;
  try {
    next = Perform(StepState);
  } catch (const ECommError& e) {
    FailRun(e);
  }
  int8_t expected = StepState;
  if (State_.compare_exchange_strong(expected, next) && RunCompleted) History.Completed();
  RunCompleted = false;
  if (AbortRequest.exchange(false)) StatusChanged = true;
}

// The state table of the channel's own states; the connect, the route
// check, Go and the final reboot are the link's (PerformLink).
int8_t CmRead7310::Perform(int8_t state) {
  switch (state) {
    case Start: return StartRun();

    case GetCommand: SendCommandFrame(K7310Byte::Get); return GetReply;
    case GetReply: return TakeGetReply();
    case VersionCommand: SendCommandFrame(K7310Byte::GetVersion); return VersionReply;
    case VersionReply: return TakeVersionReply();
    case IdCommand: SendCommandFrame(K7310Byte::GetId); return IdReply;
    case IdReply: return TakeIdReply();

    case ReadBlocks: return ReadSomeBlocks();

    default: return PerformLink(state);
  }
}

// Processors are numbered from 1, their units from 0. With Wanted {false, true, false, true}, p =
// 1 gives 2, p = 3 gives 4 and p = 5 gives 0.
int8_t CmRead7310::FirstProcessorFrom(int p) const {
  for (; p <= K7310ProcessorCount; ++p)
    if (Job->Units[p - 1].Wanted) return static_cast<int8_t>(p);
  return 0;
}

int8_t CmRead7310::StartRun() {
  // Units are rebuilt for every run, so nothing found by an earlier run carries over.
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
      // Verify without a file gives -1, which makes the processor unwanted and leaves Flash empty.
      unit.Length = Job->File ? Job->File->BlockLength(processor.RangeStart, processor.RangeSize) : -1;
      unit.Wanted = unit.Wanted && unit.Length > 0;
    }
    // Flash starts as 0xFF, so the blocks a verify skips keep that value.
    if (unit.Length > 0) unit.Flash.assign(static_cast<size_t>(unit.Length), 0xFF);
    Job->Units[p] = std::move(unit);
  }
  Processor = FirstProcessorFrom(1);
  BeginConnect();
  AnyAnswered = false;
  MainKept = false;
  RetryCount = 0;
  CommandRefusals = 0;
  // With no processor wanted, the run ends at once without connecting.
  if (Processor == 0) {
    RunCompleted = true;
    StatusChanged = true;
    return Ready;
  }
  return Connect;
}

int8_t CmRead7310::ProcessorOpened() {
  CmK7310Unit& unit = Unit();
  // A session opened again after failed replies carries on where it was.
  const bool again = unit.Answered;
  unit.Answered = true;
  unit.Silence = CmSilence::None;
  AnyAnswered = true;
  RetryCount = 0;
  ConnectFailures = 0;
  ConnectGotBytes = false;
  RouteNotHeld = false;
  LineNotReleased = false;
  // Identify skips the reading and goes straight to Get.
  if (Job->Task == CmK7310Task::Identify) return GetCommand;
  if (!again) {
    Offset = 0;
    CommandRefusals = 0;
    SuspectOffset = -1;
    ReadsOfBlock = 0;
  }
  return NextBlockOrGo();
}

int8_t CmRead7310::ConnectGaveUp() {
  CmK7310Unit& unit = Unit();
  // The first reason that applies wins: a line not released, then a route not held, then bytes
  // that were no answer, then silence.
  unit.Silence = LineNotReleased ? CmSilence::LineNotReleased
                 : RouteNotHeld  ? CmSilence::RouteNotHeld
                 : ConnectGotBytes ? CmSilence::WrongLine
                                   : CmSilence::NoAnswer;
  if (Processor == 1) {
    // The others are reached through the main processor's program.
    for (int p = 2; p <= K7310ProcessorCount; ++p)
      if (Job->Units[p - 1].Wanted) Job->Units[p - 1].Skipped = true;
    Processor = K7310ProcessorCount;
  }
  return AfterProcessor();
}

int8_t CmRead7310::TooManyFailures(CmNextFrame next) {
  // Go refused six times in a row (an identify reads nothing a protected
  // boot loader refuses): the processor cannot be left.
  if (StepState == GoCommandAck && CommandRefusals >= RefusalsForProtection) {
    CommandRefusals = 0;
    RetryCount = 0;
    return LeaveProtected();
  }
  // Open the session again (a boot loader in a session takes the connect as
  // the start of a command, and refuses the second byte: that counts as
  // opened), check the route again, and carry on.
  RetryCount = 0;
  Pause(100);
  Resync(next);
  // Routed cleared makes the link check the route again after the connect.
  Routed = false;
  return Connect;
}

int8_t CmRead7310::TakeGetReply() {
  if (!Acknowledged(GetAck)) return Retry(GetCommand, CmNextFrame::Command);
  uint8_t count = 0;
  if (!ReadExactly(&count, 1, GetCount)) return Retry(GetCommand, CmNextFrame::Command);
  // The version, then count command codes.
  const int32_t follow = count + 1;
  if (!ReadExactly(RxBuffer, follow, GetCount)) return Retry(GetCommand, CmNextFrame::Command);
  if (!Acknowledged(GetEnd)) return Retry(GetCommand, CmNextFrame::Command);
  CmK7310Unit& unit = Unit();
  unit.BootVersion = RxBuffer[0];
  unit.Commands.assign(RxBuffer + 1, RxBuffer + follow);
  RetryCount = 0;
  return VersionCommand;
}

int8_t CmRead7310::TakeVersionReply() {
  if (!Acknowledged(VersionAck)) return Retry(VersionCommand, CmNextFrame::Command);
  if (!ReadExactly(RxBuffer, 3, VersionCount)) return Retry(VersionCommand, CmNextFrame::Command);
  if (!Acknowledged(VersionEnd)) return Retry(VersionCommand, CmNextFrame::Command);
  CmK7310Unit& unit = Unit();
  unit.VersionByte = RxBuffer[0];
  unit.OptionBytes[0] = RxBuffer[1];
  unit.OptionBytes[1] = RxBuffer[2];
  RetryCount = 0;
  return IdCommand;
}

int8_t CmRead7310::TakeIdReply() {
  if (!Acknowledged(IdAck)) return Retry(IdCommand, CmNextFrame::Command);
  uint8_t count = 0;
  if (!ReadExactly(&count, 1, IdCount)) return Retry(IdCommand, CmNextFrame::Command);
  const int32_t follow = count + 1;  // the product id, most significant byte first
  if (!ReadExactly(RxBuffer, follow, IdCount)) return Retry(IdCommand, CmNextFrame::Command);
  if (!Acknowledged(IdEnd)) return Retry(IdCommand, CmNextFrame::Command);
  int id = 0;
  // At most the first four bytes form the id, most significant first: the bytes 0x04 0x13 give
  // 0x0413.
  for (int32_t i = 0; i < follow && i < 4; ++i) id = (id << 8) | RxBuffer[i];
  CmK7310Unit& unit = Unit();
  unit.ProductId = id;
  unit.Identified = true;
  RetryCount = 0;
  return GoCommand;
}

bool CmRead7310::FileHoldsBlock(int32_t offset, int32_t length) const {
  // A block holds data if the file has any one of its bytes.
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
    // The last block is shorter: with a Length of 600 and a MaxBlock of 256, the blocks start at
    // 0, 256 and 512, with lengths 256, 256 and 88.
    CurLength = std::min(MaxBlock, unit.Length - Offset);
    return ReadBlocks;
  }
  // Complete is set only here, once Offset has passed Length; Unsettled and LeaveProtected leave
  // it false.
  unit.Complete = true;
  return GoCommand;
}

int8_t CmRead7310::ReadSomeBlocks() {
  const TClock::Time until = Clock().Now() + std::chrono::milliseconds(StepBudgetMs);
  for (;;) {
    const int8_t next = ReadOneBlock();
    // A stop ends the step at the next block.
    if (next != ReadBlocks || AbortRequest || Clock().Now() >= until) return next;
  }
}

// Read Memory of the block at Offset: the command, the address, the length,
// their acknowledges and the data, in one go.
int8_t CmRead7310::ReadOneBlock() {
  namespace Log = SwDl7310Log;
  SendCommandFrame(K7310Byte::Read);
  if (!Acknowledged(Log::ReadCommand)) {
    // A part with read protection refuses the command itself, every time;
    // the sixth refusal in a row is put to the test on a quiet line.
    if (LastReply == K7310Byte::Nack && CommandRefusals + 1 >= RefusalsForProtection) {
      CommandRefusals = 0;
      switch (ReadProbeWhenQuiet()) {
        case TProbe::Refused:
          Unit().Protected = true;
          return LeaveProtected();
        case TProbe::Answered:
        case TProbe::AddressRefused:
          // The boot loader answers and waits for a command: the refusals
          // were late answers, not the block's.
          return ReadBlocks;
        case TProbe::Failed:
          break;
      }
      // A failed probe retries as a refused command; the refusal count was cleared above, so the
      // next probe comes only after another full run of refusals.
      return Retry(ReadBlocks, CmNextFrame::Command, true);
    }
    return Retry(ReadBlocks, CmNextFrame::Address, true);
  }
  CommandRefusals = 0;
  SendAddress(FlashBase + static_cast<uint32_t>(Offset));
  if (!Acknowledged(Log::ReadAddress)) return Retry(ReadBlocks, CmNextFrame::Length);
  SendLength(CurLength);
  if (!Acknowledged(Log::ReadLength)) return Retry(ReadBlocks, CmNextFrame::ReadData);
  // Data that did not all come leaves the boot loader waiting for a command, which Resync is told.
  if (!ReadExactly(RxBuffer, CurLength, Log::ReadBackCount)) return Retry(ReadBlocks, CmNextFrame::Command);
  RetryCount = 0;
  return TakeBlock();
}

int8_t CmRead7310::TakeBlock() {
  // Only the previous read of the same offset and length is compared, so two reads in a row must
  // agree.
  const bool agrees = SuspectOffset == Offset && Suspect.size() == static_cast<size_t>(CurLength) &&
                      std::equal(Suspect.begin(), Suspect.end(), RxBuffer);
  bool taken = agrees;
  if (Job->Task == CmK7310Task::Verify && !taken) {
    // A block equal to the file is taken at once: a byte hurt on the line
    // never makes it equal.
    bool differs = false;
    for (int32_t i = 0; i < CurLength && !differs; ++i) {
      const int want = FileByte(Offset + i);
      differs = want >= 0 && RxBuffer[i] != want;
    }
    taken = !differs;
  }
  if (!taken) {
    // Read again: it counts once two reads agree.
    Suspect.assign(RxBuffer, RxBuffer + CurLength);
    SuspectOffset = Offset;
    // With ReadsToAgree 8 the first read is stored; the block becomes unsettled at the eighth read
    // that disagrees with the read before it.
    return ++ReadsOfBlock < ReadsToAgree ? ReadBlocks : Unsettled();
  }
  SuspectOffset = -1;
  ReadsOfBlock = 0;
  CompareBlock(Offset, CurLength);
  Offset += CurLength;
  return NextBlockOrGo();
}

int8_t CmRead7310::Unsettled() {
  CmK7310Unit& unit = Unit();
  // An unsettled block ends the processor's reading: the run goes to Go and Complete stays false.
  unit.Unsettled = true;
  unit.UnsettledOffset = Offset;
  LogLine("Reads of " + ProcessorName() + " at offset " + std::to_string(Offset) + " did not agree " +
          std::to_string(ReadsToAgree) + " times\r\n");
  SuspectOffset = -1;
  ReadsOfBlock = 0;
  return GoCommand;
}

void CmRead7310::CompareBlock(int32_t offset, int32_t length) {
  CmK7310Unit& unit = Unit();
  // Flash keeps the bytes read in both tasks; verify then counts the differences only where the
  // file has a byte.
  std::memcpy(unit.Flash.data() + offset, RxBuffer, static_cast<size_t>(length));
  if (Job->Task != CmK7310Task::Verify) return;
  for (int32_t i = 0; i < length; ++i) {
    const int want = FileByte(offset + i);
    if (want < 0 || RxBuffer[i] == want) continue;
    if (unit.FirstDifference < 0) unit.FirstDifference = offset + i;
    ++unit.Differences;
  }
}

int8_t CmRead7310::LeaveProtected() {
  Model.Host().LogWrite(ProcessorName() +
                        " is read-protected: it stays in its boot loader until the device is powered off\r\n");
  // The main processor protected keeps the others unreachable and, through MainKept, rules out the
  // final reboot.
  if (Processor == 1) {
    // The others are reached through the main processor's program.
    MainKept = true;
    for (int p = 2; p <= K7310ProcessorCount; ++p)
      if (Job->Units[p - 1].Wanted) Job->Units[p - 1].Skipped = true;
    Processor = K7310ProcessorCount;
  }
  return AfterProcessor();
}

int8_t CmRead7310::AfterProcessor() {
  StatusChanged = true;
  // NextProcessor hands the connect of the following wanted processor to the link, with its offset
  // and retries reset.
  const int8_t next = FirstProcessorFrom(Processor + 1);
  if (next != 0) {
    Processor = next;
    BeginConnect();
    RetryCount = 0;
    Offset = 0;
    return NextProcessor;
  }
  Processor = 0;
  // The final reboot runs only if some boot loader answered and the main processor can still leave
  // its boot loader; otherwise the run ends here.
  if (AnyAnswered && !MainKept) return FinalEscape;
  RunCompleted = true;
  return Ready;
}

CmRunStatus CmRead7310::RunStatus() const {
  const int8_t state = State_;
  CmPhase phase = CmPhase::Idle;
  CmShownState shown{};
  if (state == Error)
    phase = CmPhase::Failed;
  else if (state == Start)
    phase = CmPhase::Connecting;
  else if (state >= GetCommand && state <= ReadBlocks)
    phase = CmPhase::Transferring;
  else if (ShownLinkState(state, shown))
    phase = shown.Phase;
  CmRunStatus status = History.Record(phase);
  const bool onPart = phase == CmPhase::Connecting || phase == CmPhase::Transferring;
  // Part is given only while connecting or transferring, and only for a processor in the range 1
  // to K7310ProcessorCount.
  if (onPart && Processor >= 1 && Processor <= K7310ProcessorCount) status.Part = Processor - 1;
  if (phase == CmPhase::Transferring && status.Part != CmRunStatus::NoPart && Job->Task != CmK7310Task::Identify) {
    // Progress is in bytes of the processor's range: Offset of Length, with a Length of -1 shown
    // as 0.
    status.DoneUnits = Offset;
    status.TotalUnits = std::max(Job->Units[status.Part].Length, 0);
    status.Offset = Offset;
  }
  return status;
}

void CmRead7310::UpdateStatus() {
  Model.SwDl.SetRunStatus(RunStatus());
  const int8_t state = State_;
  const std::string name = ProcessorName();
  std::string stateText = "-";
  std::string address;
  std::string unit;
  CmShownState shown{};
  // The state text names the task, so one channel shows identify, read and verify alike.
  const char* work = Job->Task == CmK7310Task::Identify ? "Identifying"
                     : Job->Task == CmK7310Task::Read  ? "Reading"
                                                       : "Verifying";
  if (state == Ready) {
    stateText = "Ready";
  } else if (state == Start) {
    stateText = "Starting";
    unit = name;
  } else if (state == Error) {
    stateText = PortErrorText();
  } else if (state >= GetCommand && state <= ReadBlocks) {
    stateText = work;
    unit = name;
    if (Job->Task != CmK7310Task::Identify) address = std::to_string(Offset);
  } else if (ShownLinkState(state, shown)) {
    stateText = shown.Text;
    unit = shown.OnPart ? name : "";
  }
  Model.SwDl.StateText.Set(stateText);
  Model.SwDl.AddressText.Set(address);
  Model.SwDl.UnitText.Set(unit);
  // The exchange clears the flag, so the view hears of each change once, however many steps set it
  // before this update.
  if (StatusChanged.exchange(false)) Model.Host().ViewStateChanged();
  ShowPortMessage();
}
