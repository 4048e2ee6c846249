#include "comm/Commswdl.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "comm/Channelcodes.h"
#include "comm/Commswdl7310log.h"
#include "comm/K7310map.h"
#include "comm/Statetexts.h"
#include "core/Host.h"
#include "core/Model.h"
#include "hex/Hexfile.h"

namespace {

constexpr uint32_t FlashBase = K7310FlashBase;  // every processor is programmed from here

constexpr const K7310Processor* Processors = K7310Processors;

constexpr CmLinkStates LinkStates{
    CmSwDl7310::Ready, CmSwDl7310::Start,
    CmSwDl7310::Connect, CmSwDl7310::ConnectReply, CmSwDl7310::RouteCheck, CmSwDl7310::ReleaseMain,
    CmSwDl7310::GoCommand, CmSwDl7310::GoCommandAck, CmSwDl7310::GoAddress, CmSwDl7310::GoAddressAck,
    CmSwDl7310::NextProcessor,
    CmSwDl7310::FinalEscape, CmSwDl7310::FinalEscapeReply, CmSwDl7310::FinalConnect, CmSwDl7310::FinalConnectReply,
    CmSwDl7310::FinalGoCommand, CmSwDl7310::FinalGoCommandAck, CmSwDl7310::FinalGoAddress,
    CmSwDl7310::FinalGoAddressAck};

}  // namespace

CmSwDl7310::CmSwDl7310(TModel& model, PortSettings* settings) : CmLink7310(model, settings, Error, LinkStates) {
  Status().Medium = "Serial";
  for (int i = 0; i < 4; ++i) {
    RangeStart[i] = Processors[i].RangeStart;
    RangeSize[i] = Processors[i].RangeSize;
    PageSize[i] = Processors[i].PageSize;
  }
}

void CmSwDl7310::Open(CmConfig* config) {
  OpenOrWait(config);
  Processor = 0;
  AbortRequest = false;
}

int8_t CmSwDl7310::OpenedState() { return Model.SwDl.HasData() ? Ready : NoFile; }

int8_t CmSwDl7310::ReopenedState(bool requested) {
  if (!Model.SwDl.HasData()) return NoFile;
  return requested ? Start : Ready;
}

// Command runs on the host thread, also while a step is in progress, and never
// waits for it. The rule that keeps the two apart:
// - Command writes State_ first and AbortRequest after it. The host only ever
//   sets State_ to 1 (stop) or 2 (start).
// - A step moves State_ on only by a compare-exchange from the state it began
//   in, so a State_ the host set during the step stands.
// - A stop that came during a step is completed by that step's abort check;
//   one that came between two steps by the next step, whatever its state; and
//   a start clears a stop that no step has completed yet, so that it never
//   cancels the new run.
void CmSwDl7310::Command(int code) {
  if (code == CmCommand::Stop) {
    // Waiting for the port is no run: a stop (or a file loaded) leaves it
    // waiting, never ready on a closed port.
    int8_t was = State_;
    do {
      if (was == Error) return;
    } while (!State_.compare_exchange_weak(was, Ready));
    if (was != Ready) AbortRequest = was > Ready;
    if (was > Ready) History.Stopped();
  } else if (code == CmCommand::Start) {
    if (State_ == Error) {
      RequestPortAttempt();
    } else if (State_ == Ready) {
      if (AbortRequest.exchange(false)) DoneCount = 0;
      int8_t expected = Ready;
      if (State_.compare_exchange_strong(expected, Start)) History.Started();
    }
  }
}

int CmSwDl7310::GetState() { return State_; }

void CmSwDl7310::Step() {
  StepState = State_;
  if (StepState == Error) {
    WaitForPort();
    return;
  }
  if (StepState == NoFile || StepState == Ready) WatchForHangup(StepState);
  int8_t next = StepState;
  const bool idle = StepState == NoFile || StepState == Ready || StepState == Error ||
                    StepState < 0 || StepState > ProtectionCheck;
  if (!idle) {
    Image = Model.SwDl.CurrentImage();
    if (StepState != Start && Image != RunImage) {
      // A file was loaded during the run: the run's image is gone.
      StatusChanged = true;
      next = Ready;
    } else {
      try {
        next = Perform(StepState);
      } catch (const ECommError& e) {
        FailRun(e);
      }
    }
    if (next == Ready) RunImage.reset();
    int8_t expected = StepState;
    if (State_.compare_exchange_strong(expected, next)) {
      if (RunCompleted) ++DoneCount;
      if (RunEnded) History.Completed();
      if (GaveUpCause != CmFailCause::None) History.GaveUp(GaveUpCause, GaveUpText);
    }
    RunCompleted = false;
    RunEnded = false;
    GaveUpCause = CmFailCause::None;
    GaveUpText.clear();
  }
  // The abort check. The stop has already put State_ to 1.
  if (AbortRequest.exchange(false)) {
    StatusChanged = true;
    DoneCount = 0;
  }
}

// The state table of the download's own states; the connect, the route
// check, Go and the final reboot are the link's (PerformLink).
int8_t CmSwDl7310::Perform(int8_t state) {
  namespace Log = SwDl7310Log;
  switch (state) {
    case Start: return StartRun();

    case EraseCommand: SendCommandFrame(K7310Byte::Erase); return EraseCommandAck;
    case EraseCommandAck:
      return Acknowledged(Log::EraseCommand) ? ErasePage : Retry(EraseCommand, CmNextFrame::PageList, true);
    case ErasePage:
      ClearFrame();
      Append(0x00);  // one page
      Append(static_cast<uint8_t>(Offset / PageSize[Processor - 1]));
      AppendChecksum();
      SendFrame();
      return ErasePageAck;
    case ErasePageAck: return ErasePageAcknowledged();

    case WriteCommand: SendCommandFrame(K7310Byte::Write); return WriteCommandAck;
    case WriteCommandAck:
      return Acknowledged(Log::WriteCommand) ? WriteAddress : Retry(WriteCommand, CmNextFrame::Address, true);
    case WriteAddress: SendAddress(FlashBase + static_cast<uint32_t>(Offset)); return WriteAddressAck;
    case WriteAddressAck:
      return Acknowledged(Log::WriteAddress) ? WriteData : Retry(WriteCommand, CmNextFrame::WriteData);
    case WriteData: return SendWriteData();
    case WriteDataAck:
      if (!Acknowledged(Log::WriteData)) return Retry(WriteCommand, CmNextFrame::Command);
      RetryCount = 0;
      return ReadCommand;

    case ReadCommand:
      // State_ moves on before the send, so that a port error leaves it at 17.
      Advance(ReadCommandAck);
      SendCommandFrame(K7310Byte::Read);
      return ReadCommandAck;
    case ReadCommandAck:
      return Acknowledged(Log::ReadCommand) ? ReadAddress : Retry(ReadCommand, CmNextFrame::Address, true);
    case ReadAddress: SendAddress(FlashBase + static_cast<uint32_t>(Offset)); return ReadAddressAck;
    case ReadAddressAck:
      return Acknowledged(Log::ReadAddress) ? ReadLength : Retry(ReadCommand, CmNextFrame::Length);
    case ReadLength: SendLength(CurLength); return ReadLengthAck;
    case ReadLengthAck:
      return Acknowledged(Log::ReadLength) ? ReadData : Retry(ReadCommand, CmNextFrame::ReadData);
    case ReadData: return CompareReadBack();

    case VerifyCommand: SendCommandFrame(K7310Byte::Read); return VerifyCommandAck;
    case VerifyCommandAck:
      return Acknowledged(Log::VerifyCommand) ? VerifyAddress : Retry(VerifyCommand, CmNextFrame::Address, true);
    case VerifyAddress: SendAddress(FlashBase + static_cast<uint32_t>(Offset)); return VerifyAddressAck;
    case VerifyAddressAck:
      return Acknowledged(Log::VerifyAddress) ? VerifyLength : Retry(VerifyCommand, CmNextFrame::Length);
    case VerifyLength: SendLength(CurLength); return VerifyLengthAck;
    case VerifyLengthAck:
      return Acknowledged(Log::VerifyLength) ? VerifyData : Retry(VerifyCommand, CmNextFrame::ReadData);
    case VerifyData: return CompareVerifyBlock();

    case ProtectionCheck: return CheckProtection();

    default: return PerformLink(state);
  }
}

int8_t CmSwDl7310::StartRun() {
  Pause(1000);
  // A stopped or failed run may have left the line at another processor.
  if (LineMayBeRouted) WaitForRouteRelease();
  // A stopped run leaves the device's answer to its last frame unread, and
  // a failed one may leave late answers; read as replies of the new run they
  // would shift every reply by one. Nothing pending now belongs to the new
  // run. A port that hung up just as the run was asked for is opened once;
  // its failure ends the run with the open error.
  if (!Port.IsOpen()) OpenLine();
  if (!Port.DiscardInput()) throw ECommError(CommText::CouldNotReadStx);
  // The image is taken after the pause: a file loaded during it counts.
  Image = Model.SwDl.CurrentImage();
  RunImage = Image;
  Processor = 0;
  for (int p = 4; p >= 1; --p) {
    UsedLength[p - 1] = RunImage ? RunImage->BlockLength(RangeStart[p - 1], RangeSize[p - 1]) : -1;
    HasPart[p - 1] = UsedLength[p - 1] > 0;
    if (HasPart[p - 1]) Processor = static_cast<int8_t>(p);
  }
  BeginConnect();
  RetryCount = 0;
  CommandRefusals = 0;
  if (Processor == 0) {
    StatusChanged = true;
    return Ready;
  }
  return Connect;
}

int8_t CmSwDl7310::ProcessorOpened() {
  Offset = 0;
  ReadBackDifferences = 0;
  Model.SwDl.ClearErasedPages();
  RetryCount = 0;
  return EraseCommand;
}

int8_t CmSwDl7310::ConnectGaveUp() {
  const std::string name = ProcessorName();
  if (RouteNotHeld || LineNotReleased) {
    // The line is in the log already: it is the run's failure.
    const std::string text = LineNotReleased ? LineNotReleasedText() : RouteNotHeldText();
    History.Failure(text);
    GaveUpText = text;
    return GiveUp(CmFailCause::Route, "");
  }
  return GiveUp(CmFailCause::Route, name + " did not answer its connect " + std::to_string(ConnectAttempts) +
                                        " times\r\n");
}

int8_t CmSwDl7310::ErasePageAcknowledged() {
  if (!Acknowledged(SwDl7310Log::ErasePage)) return Retry(EraseCommand, CmNextFrame::Command);
  Model.SwDl.MarkPageErased(Offset);
  return WriteCommand;
}

int8_t CmSwDl7310::SendWriteData() {
  CurLength = std::min(PartLength() - Offset, MaxBlock);
  ClearFrame();
  Append(static_cast<uint8_t>(CurLength - 1));
  for (int32_t i = 0; i < CurLength; ++i) Append(ImageByte(Offset + i));
  AppendChecksum();
  SendFrame();
  return WriteDataAck;
}

int8_t CmSwDl7310::CompareReadBack() {
  if (!ReadBlock(SwDl7310Log::ReadBackCount)) return Retry(ReadCommand, CmNextFrame::Command);
  if (FirstDifference() >= 0) {
    // Erase the block's page and write it again; not counted as a failure,
    // unless the block still differs after as many rewrites: a page that
    // never takes its bytes would be written again for ever.
    if (++ReadBackDifferences > ReadBackRewrites) {
      char line[96];
      std::snprintf(line, sizeof line, "%s: the block at %08X reads back other bytes after %d rewrites\r\n",
                    ProcessorName().c_str(), static_cast<unsigned>(FlashBase + static_cast<uint32_t>(Offset)),
                    ReadBackRewrites);
      LogLine(line);
      ReadBackDifferences = 0;
      return Retry(EraseCommand, CmNextFrame::Command);
    }
    Offset -= Offset % PageSize[Processor - 1];
    return EraseCommand;
  }
  ReadBackDifferences = 0;
  Offset += CurLength;
  RetryCount = 0;
  if (Offset < PartLength()) return Model.SwDl.IsPageErased(Offset) ? WriteCommand : EraseCommand;
  Offset = 0;
  CurLength = std::min(PartLength(), MaxBlock);
  return VerifyCommand;
}

int8_t CmSwDl7310::CompareVerifyBlock() {
  if (!ReadBlock(SwDl7310Log::VerifyCount)) return Retry(VerifyCommand, CmNextFrame::Command);
  if (FirstDifference() >= 0) {
    // The whole part is written again.
    Offset = 0;
    return EraseCommand;
  }
  Offset += CurLength;
  if (Offset < PartLength()) {
    CurLength = std::min(PartLength() - Offset, MaxBlock);
    return VerifyCommand;
  }
  RetryCount = 0;
  return GoCommand;
}

int8_t CmSwDl7310::ProcessorStarted() {
  // Processor moves on once its Go is acknowledged, not when its part has
  // passed (where the sequence has it): a Go that meets a route in doubt
  // routes again to the processor it starts.
  ++Processor;
  if (Processor >= 5) return FinalEscape;
  StatusChanged = true;
  for (int p = Processor; p <= 4; ++p) {
    if (HasPart[p - 1]) {
      Processor = static_cast<int8_t>(p);
      BeginConnect();
      return NextProcessor;
    }
  }
  Processor = 0;
  RunEnded = true;  // the last part was not the Ethernet processor's: no final reboot
  return Ready;
}

void CmSwDl7310::RebootDone() {
  RunCompleted = true;
  RunEnded = true;
}

// The sixth failure since the last reset point restarts the run; but when
// all six were refusals of a command, a device that refuses Read Memory too
// is read-protected, and a restart would only meet the same refusals.
int8_t CmSwDl7310::TooManyFailures(CmNextFrame) {
  if (CommandRefusals < RefusalsForProtection) return Start;
  LastRefused = StepState == EraseCommandAck   ? "Erase"
                : StepState == WriteCommandAck ? "Write Memory"
                : StepState == GoCommandAck    ? "Go"
                                               : "Read Memory";
  return ProtectionCheck;
}

int8_t CmSwDl7310::CheckProtection() {
  if (ReadProbeWhenQuiet() != TProbe::Refused) return Start;
  const bool written = std::string(LastRefused) != "Read Memory";
  const std::string what = written ? std::string(LastRefused) + " and Read Memory" : std::string("Read Memory");
  return GiveUp(CmFailCause::Protection, std::string("the device refuses to be ") + (written ? "written and read" : "read") +
                                             " (read protection): " + ProcessorName() + " refused " + what + "\r\n");
}

int8_t CmSwDl7310::GiveUp(CmFailCause cause, const std::string& line) {
  if (!line.empty()) {
    LogLine(line);
    GaveUpText = line.substr(0, line.find_first_of("\r\n"));
  }
  GaveUpCause = cause;
  StatusChanged = true;
  Processor = 0;
  return Ready;
}

bool CmSwDl7310::ReadBlock(const char* countPrefix) { return ReadExactly(RxBuffer, CurLength, countPrefix); }

int32_t CmSwDl7310::FirstDifference() const {
  for (int32_t i = 0; i < CurLength; ++i)
    if (RxBuffer[i] != ImageByte(Offset + i)) return i;
  return -1;
}

uint8_t CmSwDl7310::ImageByte(int32_t offset) const {
  const int32_t cell = Image ? Image->ByteAt(RangeStart[Processor - 1] + offset) : -1;
  return cell < 0 ? 0xFF : static_cast<uint8_t>(cell);
}

int32_t CmSwDl7310::PartLength() const { return UsedLength[Processor - 1]; }

CmRunStatus CmSwDl7310::RunStatus() const {
  const int8_t state = State_;
  CmPhase phase = CmPhase::Idle;
  CmShownState shown{};
  if (state == Error)
    phase = CmPhase::Failed;
  else if (state == Start || state == ProtectionCheck)
    phase = CmPhase::Connecting;
  else if (state >= EraseCommand && state <= ReadData)
    phase = CmPhase::Transferring;
  else if (state >= VerifyCommand && state <= VerifyData)
    phase = CmPhase::Verifying;
  else if (ShownLinkState(state, shown))
    phase = shown.Phase;
  CmRunStatus status = History.Record(phase);
  // The part being connected, written or verified; Go and the final reboot
  // show none.
  const bool onPart = phase == CmPhase::Connecting || phase == CmPhase::Transferring || phase == CmPhase::Verifying;
  if (onPart && Processor >= 1 && Processor <= K7310ProcessorCount) status.Part = Processor - 1;
  if ((phase == CmPhase::Transferring || phase == CmPhase::Verifying) && status.Part != CmRunStatus::NoPart) {
    status.DoneUnits = Offset;
    status.TotalUnits = std::max(UsedLength[status.Part], 0);
    status.Offset = Offset;
  }
  return status;
}

void CmSwDl7310::UpdateStatus() {
  Model.SwDl.SetRunStatus(RunStatus());
  const int8_t state = State_;
  const std::string name = ProcessorName();
  const std::string offset = std::to_string(Offset);
  std::string stateText = "-";
  std::string address;
  std::string unit;
  CmShownState shown{};
  if (state >= NoFile && state <= VerifyData) unit = name;
  if (state == NoFile) {
    stateText = CmStateText::NoFileForDownload;
  } else if (state == Ready) {
    stateText = CmStateText::DownloadReady(DoneCount);
  } else if (state == Start || state == ProtectionCheck) {
    stateText = "Retry";
  } else if (state == Error) {
    // Why the port is absent, after the fixed text.
    stateText = PortErrorText();
  } else if (state >= EraseCommand && state <= ReadData) {
    stateText = "Downloading";
    address = offset;
  } else if (state >= VerifyCommand && state <= VerifyData) {
    stateText = "Verifying";
    address = offset;
  } else if (ShownLinkState(state, shown)) {
    stateText = shown.Text;
    unit = shown.OnPart ? name : "";
  }
  Model.SwDl.StateText.Set(stateText);
  Model.SwDl.AddressText.Set(address);
  Model.SwDl.UnitText.Set(unit);
  if (StatusChanged.exchange(false)) Model.Host().ViewStateChanged();
  // A start while the port was absent, whose open failed: one box.
  ShowPortMessage();
}
