// Retrying a failed reply, and bringing the line back in step with the boot
// loader before the command goes out again.
#include <algorithm>

#include "comm/Commlink7310.h"

namespace {

// A boot loader answers a frame at once; what it sends after a failed reply
// has arrived once the line has been quiet this long, plus a few byte times.
constexpr uint32_t QuietBaseMs = 30;
// Enough Filler to end any frame a boot loader may be in: a write's 256 data
// bytes with their length and checksum, and then some.
constexpr size_t ProbeBytes = 264;

}  // namespace

int8_t CmLink7310::Retry(int8_t commandState, CmNextFrame next, bool commandPair) {
  // A frame held back for a route in doubt is no failed reply.
  if (!Withheld) {
    CommandRefusals = commandPair && LastReply == K7310Byte::Nack ? CommandRefusals + 1 : 0;
    ++RetryCount;
    if (RetryCount > MaxRetries) return TooManyFailures(next);
  }
  if (RouteLost) return Reroute(commandState);
  // A reply that timed out leaves the line quiet for about as long as a
  // route lasts: the route is checked before the command goes again.
  WatchQuiet(Port.EarliestLineActivity());
  if (!Withheld) {
    Pause(RetryPauseMs());
    Resync(next);
  }
  if (!CheckDue) return commandState;
  // The boot loader may wait for the frame held back: the check's frames
  // end it, and a failed check brings the line in step as any failed reply.
  if (commandState != S.RouteCheck) ResumeState = commandState;
  Withheld = false;
  return S.RouteCheck;
}

// The boot loader's rules for an unfinished command: a command code waits
// for its complement, and a wrong one is refused (NACK); each frame of a
// command (address, page list, length, write data) is taken whole and then
// refused if its check fails. Nothing times out (the simulator gives a
// command up after half a second of silence; a boot loader need not). So the
// line comes back in step by ending the frame the boot loader may be in with
// bytes it refuses, and by counting the refusals.
void CmLink7310::Resync(CmNextFrame next) {
  // What it sends is harmless to the main processor's program (no route
  // byte, no 0x7F): it goes out whatever the route.
  struct Scope {
    bool& Flag;
    explicit Scope(bool& flag) : Flag(flag) { Flag = true; }
    ~Scope() { Flag = false; }
  } resyncing(Resyncing);
  Port.WaitUntilSent();
  const int32_t coming = next == CmNextFrame::ReadData ? CurLength : 0;
  const std::vector<uint8_t> came = Drain(coming);
  // Nothing left unfinished, or the frame was refused: it waits for a command.
  if (next == CmNextFrame::Command || next == CmNextFrame::ReadData || next == CmNextFrame::Started) return;
  const int last = came.empty() ? LastReply : came.back();
  if (last == K7310Byte::Nack) return;
  // The frame was taken (an acknowledge came late, or damaged), or it was
  // lost on the way: the boot loader waits for next, or for a command.
  const int refusals = Cancel(next);
  if (next == CmNextFrame::Address) {
    // In the address: one refusal. Waiting for a command: two refusals of
    // two bytes each, and the fifth byte begins a command, which one more
    // Filler ends.
    if (refusals == 1) return;
    if (refusals == 2) {
      SendBytes({K7310Byte::Filler});
      if (CountNacks(Drain(1)) == 1) return;
    }
  } else if (refusals >= 1) {
    // A length, a page list or a write frame ends in W either way.
    return;
  }
  Probe();
}

int CmLink7310::Cancel(CmNextFrame next) {
  using namespace K7310Byte;
  switch (next) {
    case CmNextFrame::Address:
      // An address with a wrong checksum (and none a boot loader has).
      SendBytes({Filler, Filler, Filler, Filler, Filler});
      break;
    case CmNextFrame::Length:
      // A length whose complement is wrong; as a command pair, a wrong complement.
      SendBytes({Filler, Filler});
      break;
    case CmNextFrame::PageList:
      // 0xFF asks for a global erase, which only 0x00 confirms: refused.
      SendBytes({Filler, Filler});
      break;
    case CmNextFrame::WriteData:
      // Two bytes with a wrong checksum. As commands, two pairs with wrong
      // complements: never 0x00 0xFF, which is Get.
      SendBytes({0x01, Filler, Filler, 0xFE});
      break;
    default:
      return 0;
  }
  // The first refusal within the answer time-out, then whatever follows it.
  std::vector<uint8_t> answers;
  const int first = ReadByte();
  if (first >= 0) {
    answers.push_back(static_cast<uint8_t>(first));
    const std::vector<uint8_t> more = Drain(0);
    answers.insert(answers.end(), more.begin(), more.end());
  }
  return CountNacks(answers);
}

void CmLink7310::Probe() {
  std::vector<uint8_t> run(ProbeBytes, K7310Byte::Filler);
  Send(run.data(), run.size());
  Port.WaitUntilSent();
  // Every pair after the frame is refused; none at all: no boot loader
  // answers (the processor runs its program), nothing to bring in step.
  if (CountNacks(Drain(0)) == 0) return;
  // Waiting for a command, or for the complement of a Filler: one more
  // Filler is refused in the one case, begins a command in the other.
  for (int i = 0; i < 2; ++i) {
    SendBytes({K7310Byte::Filler});
    if (CountNacks(Drain(1)) > 0) return;
  }
}

int CmLink7310::CountNacks(const std::vector<uint8_t>& bytes) const {
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), K7310Byte::Nack));
}

std::vector<uint8_t> CmLink7310::Drain(int32_t expected) {
  std::vector<uint8_t> came;
  uint8_t buffer[MaxBlock];
  uint32_t wait = QuietMs();
  if (expected > 0 && Settings && Settings->BaudRate > 0)
    wait += static_cast<uint32_t>(int64_t{expected} * 11 * 1000 / Settings->BaudRate);
  while (Port.IsOpen()) {
    const size_t got = ReadWithin(buffer, sizeof buffer, wait);
    if (got == 0) break;
    came.insert(came.end(), buffer, buffer + got);
    wait = QuietMs();
  }
  return came;
}

size_t CmLink7310::ReadWithin(uint8_t* buffer, size_t count, uint32_t ms) {
  if (Withheld) return 0;
  const PortTimeouts normal = Port.Timeouts();
  PortTimeouts brief;
  brief.ReadTotalConstant = ms;
  ApplyTimeouts(brief, CommText::CouldNotApplyTimeouts);
  const size_t got = ReadPort(buffer, count, CommText::CouldNotReadStx);
  ApplyTimeouts(normal, CommText::CouldNotApplyTimeouts);
  return got;
}

uint32_t CmLink7310::QuietMs() const {
  const int32_t baud = Settings ? Settings->BaudRate : 0;
  return QuietBaseMs + (baud > 0 ? static_cast<uint32_t>(3 * 11 * 1000 / baud) : 0);
}
