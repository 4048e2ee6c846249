#include "comm/Commlink7310.h"

#include <algorithm>
#include <cstdio>

#include "comm/Commswdl7310log.h"
#include "core/Host.h"
#include "core/Model.h"

namespace {

constexpr uint32_t FlashBase = K7310FlashBase;  // every processor is programmed and started from here
constexpr int CheckPauseMs = 100;  // before a check is sent again
constexpr int ConnectPauseMs = 100;
constexpr int NextProcessorPauseMs = 1000;
constexpr int WakeUpPauseMs = 1000;  // the main processor's program starts its boot loader

}  // namespace

CmLink7310::CmLink7310(TModel& model, PortSettings* settings, int8_t portErrorState, const CmLinkStates& states)
    : CmBase(model, settings, portErrorState), S(states) {}

PortTimeouts CmLink7310::ReadTimeouts(int32_t baudRate, uint32_t answerMs) {
  PortTimeouts timeouts;
  timeouts.ReadTotalConstant = answerMs;
  if (baudRate <= 0) return timeouts;
  const int64_t bitsPerByte = 11;
  const int64_t blockWireMs = MaxBlock * bitsPerByte * 1000 / baudRate;
  if (blockWireMs * 3 > 1000 * 2)  // ms per byte, rounded up
    timeouts.ReadTotalMultiplier = static_cast<uint32_t>((bitsPerByte * 1000 + baudRate - 1) / baudRate);
  return timeouts;
}

PortTimeouts CmLink7310::AnswerTimeouts() const { return ReadTimeouts(Settings->BaudRate); }

void CmLink7310::OpenLine() {
  OpenPort();
  ApplySettings();
  ApplyTimeouts(AnswerTimeouts(), CommText::CouldNotApplyTimeouts);
}

void CmLink7310::WaitForPort() {
  bool requested = false;
  if (!ReopenStep(requested)) return;
  Processor = 0;
  const int8_t next = ReopenedState(requested);
  int8_t expected = PortErrorState;
  if (State_.compare_exchange_strong(expected, next) && next == S.Start) History.Started();
}

// The shared part of both channels' tables.
int8_t CmLink7310::PerformLink(int8_t state) {
  using namespace K7310Byte;
  if (state == S.Connect) return SendConnectByte();
  if (state == S.ConnectReply) return TakeConnectReply();
  if (state == S.RouteCheck) return CheckRoute();
  if (state == S.ReleaseMain) return ReleaseMainProcessor();

  if (state == S.GoCommand) {
    SendCommandFrame(Go);
    return S.GoCommandAck;
  }
  if (state == S.GoCommandAck)
    // A refusal counts towards read protection: a protected boot loader refuses Go.
    return Acknowledged(SwDl7310Log::GoCommand) ? S.GoAddress : Retry(S.GoCommand, CmNextFrame::Address, true);
  if (state == S.GoAddress) {
    SendAddress(FlashBase);
    return S.GoAddressAck;
  }
  if (state == S.GoAddressAck) {
    if (!Acknowledged(SwDl7310Log::GoAddress)) return Retry(S.GoCommand, CmNextFrame::Started);
    // After a Go the device routes the line back to the main processor.
    LineMayBeRouted = false;
    RouteProven = false;
    CheckDue = false;
    return ProcessorStarted();
  }
  if (state == S.NextProcessor) {
    Pause(NextProcessorPauseMs);
    return S.Connect;
  }

  // The final reboot: no log lines, no retry limit.
  if (state == S.FinalEscape) {
    Pause(ConnectPauseMs);
    // A processor left in its boot loader (read protection refuses Go) keeps
    // the line until the route drops: ESC is for the main processor's program.
    if (LineMayBeRouted) WaitForRouteRelease();
    SendBytes({Escape});
    return S.FinalEscapeReply;
  }
  if (state == S.FinalEscapeReply) return TakeFinalEscapeReply();
  if (state == S.FinalConnect) {
    Pause(ConnectPauseMs);
    if (LineMayBeRouted) WaitForRouteRelease();
    SendBytes({Sync});
    return S.FinalConnectReply;
  }
  if (state == S.FinalConnectReply) return TakeFinalConnectReply();
  if (state == S.FinalGoCommand) {
    SendCommandFrame(Go);
    return S.FinalGoCommandAck;
  }
  if (state == S.FinalGoCommandAck) return ReadAnswer() == Ack ? S.FinalGoAddress : S.FinalConnect;
  if (state == S.FinalGoAddress) {
    SendAddress(FlashBase);
    return S.FinalGoAddressAck;
  }
  if (state == S.FinalGoAddressAck) return FinalGoAcknowledged();
  return state;
}

bool CmLink7310::ShownLinkState(int8_t state, CmShownState& shown) const {
  if (state == S.Connect || state == S.ConnectReply || state == S.RouteCheck || state == S.ReleaseMain) {
    shown = {CmPhase::Connecting, "Connecting", true};
  } else if (state >= S.GoCommand && state <= S.NextProcessor) {
    shown = {CmPhase::Finishing, "Re-booting device", false};
  } else if (state >= S.FinalEscape && state <= S.FinalConnectReply) {
    shown = {CmPhase::Finishing, "Final reboot: Connecting", false};
  } else if (state >= S.FinalGoCommand && state <= S.FinalGoAddressAck) {
    shown = {CmPhase::Finishing, "Final reboot", false};
  } else {
    return false;
  }
  return true;
}

int8_t CmLink7310::SendConnectByte() {
  Pause(ConnectPauseMs);
  // Whatever was known of a route, the connect starts it anew.
  RouteProven = false;
  CheckDue = false;
  Withheld = false;
  RouteLost = false;
  if (Processor == 1 || Routed) {
    // The processor behind the main processor that kept the line has it
    // until the line has been silent long enough.
    if (Processor == 1 && LineMayBeRouted) WaitForRouteRelease(RouteReleaseStepMs * ConnectFailures);
    SendBytes({K7310Byte::Sync});
  } else {
    // A route byte whose echo was lost has taken the line all the same, and
    // the processor behind it ignores the next one: let the route drop first.
    // (A late echo of the route byte that comes meanwhile is kept: the
    // route it confirms is the one asked for, and the connect reply reads
    // an answer of another byte again.)
    if (LineMayBeRouted) WaitForRouteRelease(RouteReleaseStepMs * ConnectFailures);
    LineMayBeRouted = true;
    SendBytes({K7310Byte::Route(Processor)});
  }
  return S.ConnectReply;
}

int8_t CmLink7310::TakeConnectReply() {
  using namespace K7310Byte;
  const int reply = ReadByte();
  const bool behindMain = Processor > 1;
  if (reply < 0) {
    LateAnswersPossible = true;
    return ConnectFailed(false);
  }
  if (reply == Asleep) {
    if (!behindMain) {
      SendWakeUp();
      return S.Connect;
    }
    // The main processor's program answered the 0x7F meant for the
    // processor behind it: the route has fallen back.
    if (Routed) return RouteDidNotHold(false);
    return S.ConnectReply;  // an answer to an earlier byte: read again
  }
  if (behindMain && !Routed && reply == Route(Processor)) {
    Routed = true;
    return S.Connect;
  }
  if ((reply == Ack || reply == Nack) && (!behindMain || Routed)) {
    // Routed again in the middle of a part, the failures since the last
    // reset point still count.
    if (ResumeState == 0) RetryCount = 0;
    // A device held up answers every 0x7F it was sent (NACK to all but the
    // first) when it goes on: taken for the replies to what follows, they
    // would put every reply one or more behind. They come together with
    // this one, or just after it.
    if (LateAnswersPossible) {
      Drain(0);
      LateAnswersPossible = false;
    }
    // Whose boot loader answered is asked before anything else is sent.
    RouteRefusals = 0;
    return S.RouteCheck;
  }
  // An answer of the device to another byte (a late route echo, a wake-up
  // answer): read again.
  if ((reply >= FirstRoute && reply <= LastRoute) || reply == Ack || reply == Nack) return S.ConnectReply;
  return ConnectFailed(true);
}

int8_t CmLink7310::ConnectFailed(bool gotBytes) {
  if (!ConnectsAreCounted()) return S.Connect;
  ConnectGotBytes = ConnectGotBytes || gotBytes;
  ++ConnectFailures;
  // A route may have dropped meanwhile: the next attempt routes again, so
  // that its 0x7F never reaches the main processor in its place.
  if (Processor > 1) Routed = false;
  return ConnectFailures < ConnectAttempts ? S.Connect : ConnectGaveUp();
}

int8_t CmLink7310::RouteDidNotHold(bool inBootLoader) {
  RouteNotHeld = true;
  RouteProven = false;
  CheckDue = false;
  LogLine(RouteNotHeldText() + "\r\n");
  ++ConnectFailures;
  Routed = false;
  // The line is back at the main processor: the next route byte needs no wait.
  LineMayBeRouted = false;
  if (inBootLoader) return S.ReleaseMain;
  return ConnectFailures < ConnectAttempts ? S.Connect : ConnectGaveUp();
}

int8_t CmLink7310::LineStillRouted() {
  LineNotReleased = true;
  LogLine(LineNotReleasedText() + "\r\n");
  ++ConnectFailures;
  // The next connect waits for the route to drop, and reads away what came.
  LineMayBeRouted = true;
  return ConnectFailures < ConnectAttempts ? S.Connect : ConnectGaveUp();
}

// Before the first frame to a processor: the boot loader that answered the
// connect is asked for a byte only the main processor has. Behind the main
// processor, its refusal of the address is the processor's answer; for the
// main processor, its answer is (a processor behind it whose route has not
// dropped yet takes a 0x7F as readily). A read refused whole (read
// protection) proves nothing, but a protected boot loader refuses erase and
// write too.
int8_t CmLink7310::CheckRoute() {
  CmNextFrame next = CmNextFrame::Command;
  Withheld = false;
  Checking = true;
  const TProbe probe =
      ReadProbe(RouteCheckAddress, &SwDl7310Log::RouteCheckCommand, &SwDl7310Log::RouteCheckAddress, next);
  Checking = false;
  switch (probe) {
    case TProbe::AddressRefused:
      if (Processor == 1) return LineStillRouted();
      break;
    case TProbe::Answered:
      if (Processor != 1) return RouteDidNotHold(true);
      break;
    case TProbe::Refused:
      if (++RouteRefusals < RefusalsForProtection) {
        Pause(CheckPauseMs);
        return S.RouteCheck;
      }
      break;
    case TProbe::Failed:
      return Retry(S.RouteCheck, next);
  }
  ConnectFailures = 0;
  RouteProven = Processor != 1;
  CheckDue = false;
  if (ResumeState != 0) {
    const int8_t resume = ResumeState;
    ResumeState = 0;
    return resume;
  }
  RetryCount = 0;
  return ProcessorOpened();
}

int8_t CmLink7310::Reroute(int8_t resume) {
  if (resume != S.RouteCheck) ResumeState = resume;
  Model.Host().LogWrite("Route to " + ProcessorName() + " may have dropped: routed again\r\n");
  Routed = false;
  RouteProven = false;
  CheckDue = false;
  RouteLost = false;
  // A connect that led nowhere all the same: a route that never holds
  // ends the connects like any other.
  RouteNotHeld = true;
  ++ConnectFailures;
  // LineMayBeRouted stays set: the connect waits until the route has
  // dropped for certain, so that the route byte reaches the main
  // processor's program.
  return ConnectFailures < ConnectAttempts ? S.Connect : ConnectGaveUp();
}

void CmLink7310::WatchQuiet(TClock::Time lastActivity) {
  if (RouteProven && LineMayBeRouted && Clock().Now() - lastActivity >= std::chrono::milliseconds(RouteGuardMs)) {
    RouteProven = false;
    CheckDue = true;
  }
}

void CmLink7310::WatchForMainProgram(int reply) {
  using namespace K7310Byte;
  if (Routed && (reply == Asleep || (reply >= FirstRoute && reply <= LastRoute))) RouteLost = true;
}

// The main processor's boot loader took a connect meant for another: its
// program is started again (Go, as after its own part), which routes the line
// on the next attempt. Connection bytes: no log lines.
int8_t CmLink7310::ReleaseMainProcessor() {
  using namespace K7310Byte;
  SendCommandFrame(Go);
  LastReply = ReadByte();
  CmNextFrame next = CmNextFrame::Address;
  if (LastReply == Ack) {
    SendAddress(FlashBase);
    LastReply = ReadByte();
    next = CmNextFrame::Started;
  }
  if (LastReply != Ack) {
    Pause(RetryPauseMs());
    Resync(next);
  }
  LineMayBeRouted = false;
  return ConnectFailures < ConnectAttempts ? S.Connect : ConnectGaveUp();
}

CmLink7310::TProbe CmLink7310::ReadProbe(uint32_t address, const TAwaitedReply* commandLog,
                                         const TAwaitedReply* addressLog, CmNextFrame& next) {
  using namespace K7310Byte;
  SendCommandFrame(Read);
  LastReply = ReadByte();
  if (LastReply != Ack) {
    if (commandLog) LogFailedReply(*commandLog, LastReply);
    // Its 0x11 went to the main processor's program, which routed the line.
    WatchForMainProgram(LastReply);
    next = CmNextFrame::Address;
    if (LastReply != Nack) return TProbe::Failed;
    // A refusal is the only answer; bytes behind it mean the NACK answered
    // something sent earlier (a line held up), and the command's own answer
    // came after it. The line is brought in step and the check has failed.
    if (Drain(0).empty()) return TProbe::Refused;
    Probe();
    next = CmNextFrame::Command;
    return TProbe::Failed;
  }
  SendAddress(address);
  LastReply = ReadByte();
  if (LastReply == Nack) {
    // A refused address is answered with one NACK. More behind it are the
    // refusals of the address's bytes taken for commands: the boot loader had
    // given the read up before they came (a line held up), and the refusal
    // says nothing of the address. The line is brought in step and the check
    // counts as failed.
    if (Drain(0).empty()) return TProbe::AddressRefused;
    Probe();
    next = CmNextFrame::Command;
    return TProbe::Failed;
  }
  if (LastReply != Ack) {
    if (addressLog) LogFailedReply(*addressLog, LastReply);
    next = CmNextFrame::Length;
    return TProbe::Failed;
  }
  // The read is taken to its end, so that the boot loader waits for a
  // command again; what it sends does not change the answer.
  SendLength(1);
  LastReply = ReadByte();
  if (LastReply != Ack || ReadByte() < 0) {
    Pause(RetryPauseMs());
    Resync(CmNextFrame::ReadData);
  }
  return TProbe::Answered;
}

CmLink7310::TProbe CmLink7310::ReadProbeWhenQuiet() {
  Pause(100);
  Drain(0);
  CmNextFrame next = CmNextFrame::Command;
  const TProbe probe = ReadProbe(K7310FlashBase, nullptr, nullptr, next);
  if (probe == TProbe::Failed) Resync(next);
  return probe;
}

int8_t CmLink7310::TakeFinalEscapeReply() {
  if (ReadByte() != K7310Byte::EscapeReply) {
    // Only the main processor's program answers ESC. A line still routed
    // elsewhere would keep its route for as long as ESC is sent again every
    // second; and the main processor's boot loader, which has the line when
    // an acknowledge of its connect or Go came damaged, never answers ESC at
    // all (it takes it for a command). So once the route has dropped for
    // certain, 0x7F asks who has the line: the boot loader answers it (and
    // gets its Go), the program answers 0x16 (and gets ESC again).
    LineMayBeRouted = true;
    return S.FinalConnect;
  }
  Advance(S.FinalConnect);
  SendWakeUp();
  return S.FinalConnect;
}

// After B O O T the main processor's boot loader has the line, and it never
// answers ESC: a noise byte taken for the program's answer would send ESC
// for ever while the acknowledge behind it waits unread. So bytes no device
// sends are passed over, and only the program's own answer (0x16, or another
// answer of its) goes back to ESC; none at all sends 0x7F again, which a boot
// loader in session refuses (NACK) and the program answers 0x16.
int8_t CmLink7310::TakeFinalConnectReply() {
  const int reply = ReadAnswer();
  if (reply < 0) return S.FinalConnect;
  return reply == K7310Byte::Ack || reply == K7310Byte::Nack ? S.FinalGoCommand : S.FinalEscape;
}

int8_t CmLink7310::FinalGoAcknowledged() {
  if (ReadAnswer() != K7310Byte::Ack) return S.FinalConnect;
  StatusChanged = true;
  Processor = 0;
  RebootDone();
  return S.Ready;
}

void CmLink7310::ClearFrame() {
  Checksum = 0;
  TxLength = 0;
}

void CmLink7310::Append(uint8_t b) {
  Checksum ^= b;
  TxBuffer[TxLength++] = b;
}

void CmLink7310::AppendChecksum() { Append(Checksum); }

void CmLink7310::SendFrame() { Send(TxBuffer, static_cast<size_t>(TxLength)); }

// Every frame to a routed processor passes here: the one place that keeps
// frames from a route that may have dropped. The line's last use is taken at
// its earliest (Port.EarliestLineActivity), and looked at again once the
// driver has the bytes, since a host starved during the write may have sent
// them later than it looked.
void CmLink7310::Send(const uint8_t* bytes, size_t count) {
  const TClock::Time lastActivity = Port.EarliestLineActivity();
  if (!Checking && !Resyncing) {
    WatchQuiet(lastActivity);
    if (CheckDue || RouteLost) {
      Withheld = true;
      return;
    }
  }
  size_t written = 0;
  if (!Port.Write(bytes, count, written)) throw ECommError(CommText::CouldNotTransmit);
  WatchQuiet(lastActivity);
  if (!Port.Flush()) throw ECommError(CommText::CouldNotFlush);
}

void CmLink7310::SendBytes(std::initializer_list<uint8_t> bytes) {
  TxLength = 0;
  for (uint8_t b : bytes) TxBuffer[TxLength++] = b;
  SendFrame();
}

void CmLink7310::SendCommandFrame(uint8_t code) { SendBytes({code, static_cast<uint8_t>(~code)}); }

void CmLink7310::SendAddress(uint32_t address) {
  ClearFrame();
  Append(static_cast<uint8_t>(address >> 24));
  Append(static_cast<uint8_t>(address >> 16));
  Append(static_cast<uint8_t>(address >> 8));
  Append(static_cast<uint8_t>(address));
  AppendChecksum();
  SendFrame();
}

void CmLink7310::SendLength(int32_t count) {
  SendBytes({static_cast<uint8_t>(count - 1), static_cast<uint8_t>(~(count - 1))});
}

void CmLink7310::SendWakeUp() {
  SendBytes({'B', 'O', 'O', 'T'});
  if (WakeUpReadsFirst()) {
    ReadPort(RxBuffer, sizeof RxBuffer, CommText::CouldNotReadStx);
    Pause(WakeUpPauseMs);
  } else {
    Pause(WakeUpPauseMs);
    ReadWithin(RxBuffer, sizeof RxBuffer, 0);
  }
}

int CmLink7310::ReadByte() {
  if (Withheld) return -1;
  uint8_t b = 0;
  return ReadPort(&b, 1, CommText::CouldNotReadStx) == 1 ? b : -1;
}

int CmLink7310::ReadAnswer() {
  using namespace K7310Byte;
  for (int i = 0; i < MaxBlock; ++i) {
    const int b = ReadByte();
    if (b < 0 || b == Ack || b == Nack || b == Asleep || b == EscapeReply || (b >= FirstRoute && b <= LastRoute))
      return b;
  }
  return -1;
}

bool CmLink7310::Acknowledged(const TAwaitedReply& reply) {
  LastReply = ReadByte();
  if (LastReply == K7310Byte::Ack) return true;
  LogFailedReply(reply, LastReply);
  WatchForMainProgram(LastReply);
  return false;
}

void CmLink7310::LogFailedReply(const TAwaitedReply& reply, int got) {
  if (Withheld) return;  // nothing was asked
  if (got < 0) {
    LogLine(reply.TimeoutText);
    return;
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02x\r\n", static_cast<unsigned>(got & 0xFF));
  LogLine(std::string(reply.NoAckPrefix) + digits);
}

bool CmLink7310::ReadExactly(uint8_t* buffer, int32_t count, const char* countPrefix) {
  if (Withheld) return false;
  const size_t got = ReadPort(buffer, static_cast<size_t>(count), CommText::CouldNotReadStx);
  if (static_cast<int32_t>(got) == count) return true;
  char counts[32];
  std::snprintf(counts, sizeof counts, "%d %d\r\n", static_cast<int>(got), static_cast<int>(count));
  LogLine(std::string(countPrefix) + counts);
  return false;
}

void CmLink7310::BeginConnect() {
  Routed = false;
  ConnectFailures = 0;
  ConnectGotBytes = false;
  RouteNotHeld = false;
  LineNotReleased = false;
  LateAnswersPossible = false;
  RouteProven = false;
  CheckDue = false;
  Withheld = false;
  RouteLost = false;
  ResumeState = 0;
  Checking = false;
  Resyncing = false;
}

void CmLink7310::Advance(int8_t next) {
  int8_t expected = StepState;
  if (State_.compare_exchange_strong(expected, next)) StepState = next;
}

void CmLink7310::WaitForRouteRelease(int extraMs) {
  // The device counts the silence from the last byte on the line, whichever
  // way it went: a long read-back keeps the route as much as a command does.
  Clock().SleepUntil(Port.LastLineActivity() + std::chrono::milliseconds(RouteReleaseMs + extraMs));
  LineMayBeRouted = false;
  // What is still unread came before the route dropped (a line held up
  // delivers it late, all at once): no answer to anything sent from now on.
  Drain(0);
}

void CmLink7310::Pause(int ms) { Clock().Sleep(std::chrono::milliseconds(ms)); }

void CmLink7310::LogLine(const std::string& text) {
  History.Failure(text);
  Model.Host().LogWrite(text);
}

std::string CmLink7310::ProcessorName() const {
  return Processor >= 1 && Processor <= K7310ProcessorCount ? K7310Processors[Processor - 1].Name : "";
}

std::string CmLink7310::LineNotReleasedText() const {
  return "Main processor did not answer its connect: a processor behind it kept the line";
}

std::string CmLink7310::RouteNotHeldText() const {
  return "Route to " + ProcessorName() + " did not hold: the main processor answered";
}
