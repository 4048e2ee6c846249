// The K7310 link: what the download (CmSwDl7310) and the channel that only
// looks (CmRead7310) share of talking to the device's boot loaders. The
// bytes of the dialogue and its frames; the connect of a processor, with the
// route to the processors behind the main processor and the check that the
// route holds before anything is sent to them; Go, the pause before the next
// processor and the final reboot; how a failed reply is retried and the line
// brought back in step with the boot loader; the phase and text of these
// shared states. Each channel keeps its own state table and numbers: it
// gives the link the numbers of the shared states, and says through the
// hooks below what follows them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "comm/Commbase.h"
#include "comm/K7310map.h"
#include "comm/Runstatus.h"

struct TAwaitedReply;

// The bytes of the boot-loader dialogue.
namespace K7310Byte {
inline constexpr uint8_t Sync = 0x7F;
inline constexpr uint8_t Ack = 0x79;
inline constexpr uint8_t Nack = 0x1F;
inline constexpr uint8_t Asleep = 0x16;  // the main processor runs its program: wake it up
inline constexpr uint8_t Escape = 0x1B;
inline constexpr uint8_t EscapeReply = 0x1A;
inline constexpr uint8_t FirstRoute = 0x11;  // processor p is selected by p + 0x0F
inline constexpr uint8_t LastRoute = 0x13;
// What the line is brought back in step with: no frame takes a run of them
// whole (an address, a page list and a length are refused), and two of them
// are a command whose complement is wrong.
inline constexpr uint8_t Filler = 0xFF;
// Command codes, each sent with its complement.
inline constexpr uint8_t Get = 0x00;
inline constexpr uint8_t GetVersion = 0x01;
inline constexpr uint8_t GetId = 0x02;
inline constexpr uint8_t Read = 0x11;
inline constexpr uint8_t Go = 0x21;
inline constexpr uint8_t Write = 0x31;
inline constexpr uint8_t Erase = 0x43;

inline constexpr uint8_t Route(int processor) { return static_cast<uint8_t>(processor + 0x0F); }
}  // namespace K7310Byte

// The numbers of the shared states in a channel's own table.
struct CmLinkStates {
  int8_t Ready, Start;
  int8_t Connect, ConnectReply, RouteCheck, ReleaseMain;
  int8_t GoCommand, GoCommandAck, GoAddress, GoAddressAck, NextProcessor;
  int8_t FinalEscape, FinalEscapeReply, FinalConnect, FinalConnectReply;
  int8_t FinalGoCommand, FinalGoCommandAck, FinalGoAddress, FinalGoAddressAck;
};

// What the boot loader waits for after a frame whose reply failed, had it
// taken that frame: what bringing the line back in step has to end.
enum class CmNextFrame : uint8_t {
  Command,    // a command: the exchange was over, or the frame was refused
  Address,    // an address: 4 bytes and their checksum
  Length,     // a read's length and its complement
  PageList,   // an erase's page list
  WriteData,  // a write's length, data and checksum
  ReadData,   // nothing: it sends the data of a read
  Started,    // nothing: Go may have started the processor's program
};

// How a state shows: its phase, its text, and whether the processor's name
// goes with it.
struct CmShownState {
  CmPhase Phase;
  const char* Text;
  bool OnPart;
};

class CmLink7310 : public CmBase {
 public:
  static constexpr int32_t MaxBlock = 256;
  // Failed replies since the last reset point that are retried; the next one
  // is the channel's to handle (TooManyFailures).
  static constexpr int MaxRetries = 5;
  // Connects of a processor that may fail in a row before it counts as not
  // reached. The main processor's wake-up and a route echo are no failure.
  static constexpr int ConnectAttempts = 8;
  // Refusals (NACK) of a command in a row that mean read protection.
  static constexpr int RefusalsForProtection = 6;
  // The device drops a route to a processor behind the main processor after
  // 1.5 s without a byte on the line in either direction. A run that starts
  // while the line may still be routed waits for this much silence, so that
  // its first 0x7F reaches the main processor and not the processor of the
  // stopped or failed run; so does a route byte sent again after one whose
  // echo was lost.
  static constexpr int RouteReleaseMs = 2000;
  // Each failed connect of a processor behind the main processor waits this
  // much longer before the next route byte: a device that was slow to see
  // the silence (the simulator on a starved machine) gets its time.
  static constexpr int RouteReleaseStepMs = 500;
  // No frame goes to a processor behind the main processor once the line
  // has been quiet this long: the route may drop at any moment after, and
  // the main processor's program would take the frame's bytes (a route byte
  // among them would route the line elsewhere). The route is checked again
  // first. Half the fall-back time: a routed dialogue is never quiet for
  // more than a pause of 100 ms plus an answer's wire time, unless a reply
  // failed, and the other half covers a host starved between its look at
  // the line and its write.
  static constexpr int RouteGuardMs = 750;
  // The route check reads here: inside the main processor's 512 KiB, outside
  // the 64 KiB of the others, whose boot loaders refuse the address.
  static constexpr uint32_t RouteCheckAddress = K7310FlashBase + 0x10000;
  static_assert(RouteCheckAddress - K7310FlashBase >= 0x10000 &&
                RouteCheckAddress - K7310FlashBase < 0x80000);

  // The read time-outs for a line rate. Every read may take answerMs in
  // total while a full 256-byte block needs at most two thirds of 1000 ms on
  // the wire (4800 baud and up); slower lines give each read the wire time
  // of the bytes it asks for (11 bits a byte) on top, or a block would never
  // arrive in time. The port counts a read's time-out from when the frame
  // before it has left the line, so the wire time of what was written is
  // added as well.
  static PortTimeouts ReadTimeouts(int32_t baudRate, uint32_t answerMs = 1000);

 protected:
  CmLink7310(TModel& model, PortSettings* settings, int8_t portErrorState, const CmLinkStates& states);

  // --- What follows the shared states: the channel's own. ---
  // The boot loader of Processor has answered its connect (behind the main
  // processor: and the route holds).
  virtual int8_t ProcessorOpened() = 0;
  // ConnectAttempts connects of Processor have failed in a row.
  virtual int8_t ConnectGaveUp() = 0;
  // Whether connects of Processor give up after ConnectAttempts.
  virtual bool ConnectsAreCounted() const = 0;
  // The Go of Processor was acknowledged: its program runs.
  virtual int8_t ProcessorStarted() = 0;
  // The failed reply after MaxRetries of them since the last reset point.
  virtual int8_t TooManyFailures(CmNextFrame next) = 0;
  // The final reboot's Go was acknowledged: the run has completed.
  virtual void RebootDone() = 0;
  // The read time-outs of every answer.
  virtual PortTimeouts AnswerTimeouts() const;
  // The pause before a failed reply's command is sent again.
  virtual int RetryPauseMs() const { return 100; }
  // After B O O T: true, what the device sends is read (up to 256 bytes,
  // within the answer time-out) and dropped before the 1000 ms pause, as the
  // download's sequence has it; false, the pause comes first and what has
  // come by its end is dropped at once, which drops as much and waits no
  // answer time-out for bytes no device sends.
  virtual bool WakeUpReadsFirst() const { return true; }

  // Opens the port with the channel's settings and AnswerTimeouts.
  void OpenLine() override;
  // The port error state's step: tries to open the port once a second, and at
  // once after a start request; once it opens, the channel takes the state
  // ReopenedState gives, unless the host has changed it meanwhile.
  void WaitForPort();
  virtual int8_t ReopenedState(bool requested) = 0;

  // The actions of the shared states; each returns the next state. A state
  // of the channel's own is returned as it is.
  int8_t PerformLink(int8_t state);
  // The phase and text of a shared state; false for the channel's own.
  bool ShownLinkState(int8_t state, CmShownState& shown) const;

  // A failed reply: the sixth since the last reset point is the channel's
  // (TooManyFailures); otherwise, after 100 ms, the line is brought back in
  // step (Resync) and the group's command is sent again. commandPair: the
  // reply answered a command code and its complement, whose NACK is a
  // refusal (CommandRefusals).
  int8_t Retry(int8_t commandState, CmNextFrame next, bool commandPair = false);
  // Brings the boot loader back to waiting for a command after a failed
  // reply, by its own rules for an unfinished command: what is still coming
  // is read and dropped; a frame it may be waiting for is given bytes it
  // refuses, and its NACKs say where it stands.
  void Resync(CmNextFrame next);

  // One Read Memory of one byte, for a check: what the boot loader made of
  // it. An answered read is taken to its end. Failed: a reply that was no
  // answer, logged with the line given (none: no line); next says what the
  // boot loader may wait for, for Retry.
  enum class TProbe : uint8_t { Answered, Refused, AddressRefused, Failed };
  TProbe ReadProbe(uint32_t address, const TAwaitedReply* commandLog, const TAwaitedReply* addressLog,
                   CmNextFrame& next);
  // Read Memory of the processor's first byte, asked once more on a quiet
  // line: refusals counted while the line was held up may have been late
  // answers to earlier bytes. Leaves the line in step.
  TProbe ReadProbeWhenQuiet();

  // Frames.
  void ClearFrame();
  void Append(uint8_t b);
  void AppendChecksum();
  void SendFrame();
  void SendBytes(std::initializer_list<uint8_t> bytes);  // straight, no checksum
  void SendCommandFrame(uint8_t code);                   // code and its complement
  void SendAddress(uint32_t address);                    // 4 bytes, most significant first, and their XOR
  void SendLength(int32_t count);                        // count - 1 and its complement
  void SendWakeUp();  // B O O T, then up to 256 bytes discarded and a 1000 ms pause (WakeUpReadsFirst)
  // Replies.
  int ReadByte();  // one byte, -1 when nothing came
  // The next byte that is an answer of the device (acknowledge, refusal, an
  // answer of the main processor's program), passing over noise before it;
  // -1 when none came (at most MaxBlock bytes are passed over).
  int ReadAnswer();
  // True for an acknowledge; any other byte, or none within the time-out,
  // writes the reply's log line and gives false. LastReply keeps the byte.
  bool Acknowledged(const TAwaitedReply& reply);
  // The log line of a failed reply: got, or none (-1) within the time-out.
  void LogFailedReply(const TAwaitedReply& reply, int got);
  // Reads count bytes; a wrong count logs the count line.
  bool ReadExactly(uint8_t* buffer, int32_t count, const char* countPrefix);

  // A new processor's connect: nothing of the last one's route or connects.
  void BeginConnect();

  // Moves State_ on in the middle of a step, unless the host changed it.
  void Advance(int8_t next);
  // Waits until the line has been silent for RouteReleaseMs (and extraMs),
  // counted from the last byte sent (once it has left the line) or received.
  void WaitForRouteRelease(int extraMs = 0);
  void Pause(int ms);
  void LogLine(const std::string& text);
  // The name of Processor, empty for none.
  std::string ProcessorName() const;
  // "Route to Display did not hold: the main processor answered", for Processor.
  std::string RouteNotHeldText() const;
  // The main processor's connect met a processor behind it (LineNotReleased).
  std::string LineNotReleasedText() const;

  const CmLinkStates S;

  // The processor being connected or loaded, 1 to 4; 0 none (the download
  // has 5 once the Ethernet processor's part has passed its verification).
  int8_t Processor = 0;
  // The main processor has echoed the route to the current processor.
  bool Routed = false;
  // A route byte went out and no Go has taken the route back since.
  bool LineMayBeRouted = false;
  int32_t Offset = 0;
  int32_t CurLength = 0;
  // Failed replies since the last reset point.
  int32_t RetryCount = 0;
  // Failed connects of Processor in a row, and what they met: bytes that
  // were no answer, the main processor in the route's place.
  int ConnectFailures = 0;
  bool ConnectGotBytes = false;
  bool RouteNotHeld = false;
  // A connect of the main processor reached a processor behind it, whose
  // route had not dropped yet.
  bool LineNotReleased = false;
  // The route check has passed since the route was made, and the line has
  // not been quiet for RouteGuardMs since: frames go to the processor.
  bool RouteProven = false;
  // The line was quiet too long: the route is checked again before the next
  // frame. Withheld: a frame was held back for that, so reads give nothing
  // at once and no failed reply is logged or counted.
  bool CheckDue = false;
  bool Withheld = false;
  // The main processor's program answered (a route byte, 0x16): the route
  // has dropped, and a byte of ours may have routed the line elsewhere. The
  // link routes again.
  bool RouteLost = false;
  // The state a routed processor's dialogue goes on from once its route has
  // been checked again; 0: none, the processor is opened (ProcessorOpened).
  int8_t ResumeState = 0;
  // Refusals in a row: of the route check's read, and of command pairs.
  int RouteRefusals = 0;
  int CommandRefusals = 0;
  // The last byte Acknowledged read, -1 for none.
  int LastReply = -1;
  // The state the step in progress began in (or advanced to).
  int8_t StepState = 0;
  uint8_t RxBuffer[MaxBlock] = {};

 private:
  int8_t SendConnectByte();
  int8_t TakeConnectReply();
  // A connect of Processor that led nowhere.
  int8_t ConnectFailed(bool gotBytes);
  // The main processor answered in place of Processor; inBootLoader: its boot
  // loader took the connect, and is left by starting its program again.
  int8_t RouteDidNotHold(bool inBootLoader);
  // A processor behind the main processor answered the main processor's
  // connect: nothing goes to it, and the next connect waits until its
  // route has dropped.
  int8_t LineStillRouted();
  int8_t CheckRoute();
  // The route has dropped: route again, check the route, and go on from
  // resume (the route check: from where the connect would have).
  int8_t Reroute(int8_t resume);
  // A proven route to a line last in use at lastActivity is due for a check
  // (CheckDue) once the line has been quiet for RouteGuardMs.
  void WatchQuiet(TClock::Time lastActivity);
  // A failed reply that only the main processor's program gives (RouteLost).
  void WatchForMainProgram(int reply);
  // Writes bytes to the line, unless the route is due for a check or lost
  // (then Withheld). The connect, the route check and Resync always write.
  void Send(const uint8_t* bytes, size_t count);
  int8_t ReleaseMainProcessor();
  int8_t TakeFinalEscapeReply();
  int8_t TakeFinalConnectReply();
  int8_t FinalGoAcknowledged();

  // Reads what arrives until the line has been quiet for QuietMs, waiting
  // first as long as expected more bytes take on the wire.
  std::vector<uint8_t> Drain(int32_t expected);
  // Sends what the frame next refuses; the NACKs that come back.
  int Cancel(CmNextFrame next);
  // The boot loader's state unknown: a run of Filler ends any frame, then
  // single ones until a NACK says it waits for a command.
  void Probe();
  int CountNacks(const std::vector<uint8_t>& bytes) const;
  // Reads up to count bytes, waiting at most ms in total.
  size_t ReadWithin(uint8_t* buffer, size_t count, uint32_t ms);
  // How long the line must stay quiet to count as quiet.
  uint32_t QuietMs() const;

  // A connect of this processor went unanswered: its answer may still come,
  // after the one a later connect reads.
  bool LateAnswersPossible = false;
  // The route check's frames, and Resync's, are not held back.
  bool Checking = false;
  bool Resyncing = false;
  uint8_t Checksum = 0;
  int32_t TxLength = 0;
  uint8_t TxBuffer[512] = {};
};
