// What the K7310 link adds to the download's dialogue, against the scripted
// device: the route check before anything goes to a processor behind the
// main processor, and its failure, which ends the run without a byte written
// to the main processor; a late route echo read again; read protection
// named; a failed reply that costs one retry, with the bytes that bring
// the line back in step with the boot loader; and a route made again when
// it may have dropped in the middle of a part.
#include <gtest/gtest.h>

#include <algorithm>

#include "comm/Commswdl.h"
#include "core/Model.h"
#include "tests/k7310/K7310host.h"
#include "tests/k7310/Scripteddevice.h"
#include "tests/k7310/Scriptedrun.h"
#include "tests/k7310/Testimage.h"
#include "tests/k7310/Tracebuilder.h"
#include "tests/support/Eventloop.h"

namespace {

using Bytes = std::vector<uint8_t>;
using K7310Link = ScriptedRun;

std::string Repeated(int n, const std::string& line) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line;
  return text;
}

const std::string RouteLine = "Route to Display did not hold: the main processor answered";

// A run failed for its route: every connect logged line, nothing erased or
// written anywhere, one run end that names it.
void ExpectRouteFailure(const TK7310Host& host, const TScriptedDevice& device, const std::string& line) {
  const CmRunStatus& status = host.Host.RunStatus();
  EXPECT_EQ(status.FailCause, CmFailCause::Route);
  EXPECT_EQ(status.LastFailure, line);
  EXPECT_EQ(host.Host.Log(), Repeated(CmSwDl7310::ConnectAttempts, line + "\r\n"));
  EXPECT_EQ(device.Count(TReply::EraseCommand), 0);
  EXPECT_EQ(device.Count(TReply::WriteCommand), 0);
  ASSERT_EQ(host.Host.RunEnds().size(), 1u);
  EXPECT_NE(host.Host.RunEnds()[0].find("failed: " + line + ", 0 bytes"), std::string::npos) << host.Host.RunEnds()[0];
}

// The route falls back every time: each connect reaches the main
// processor's boot loader, which answers the route check's read. The run
// fails after eight connects, the main processor never erased or written.
TEST_F(K7310Link, ARouteThatNeverHoldsFailsTheRunAndLeavesTheMainProcessorAlone) {
  Device.RoutesThatFallBack = 100;
  TTestImage image;
  image.Fill(2, 0, 40, 31);
  const auto run = RunToFailure(image, 60000);
  ASSERT_TRUE(run);
  const TK7310Host& host = *run;
  ExpectRouteFailure(host, Device, RouteLine);
  EXPECT_EQ(Device.MainWrites(), 0);

  // One attempt: the route and the connect; the read the main processor
  // answers, taken to its end; its program started again, which routes the
  // next attempt.
  std::vector<TTraceChunk> attempt;
  AppendTrace(attempt, true, {0x11});
  AppendTrace(attempt, false, {0x11});
  AppendTrace(attempt, true, {0x7F});
  AppendTrace(attempt, false, {0x79});
  AppendTrace(attempt, true, {0x11, 0xEE});
  AppendTrace(attempt, false, {0x79});
  AppendTrace(attempt, true, {0x08, 0x01, 0x00, 0x00, 0x09});
  AppendTrace(attempt, false, {0x79});
  AppendTrace(attempt, true, {0x00, 0xFF});
  AppendTrace(attempt, false, {0x79, 0xFF});
  AppendTrace(attempt, true, {0x21, 0xDE});
  AppendTrace(attempt, false, {0x79});
  AppendTrace(attempt, true, {0x08, 0x00, 0x00, 0x00, 0x08});
  AppendTrace(attempt, false, {0x79});
  const std::vector<TTraceChunk> trace = Device.Trace();
  ASSERT_GE(trace.size(), attempt.size());
  EXPECT_EQ(std::vector<TTraceChunk>(trace.begin(), trace.begin() + static_cast<long>(attempt.size())), attempt);
}

// The route falls back once: one line, then the next connect holds and the
// part goes where it belongs.
TEST_F(K7310Link, ARouteThatFallsBackOnceCostsOneConnect) {
  Device.RoutesThatFallBack = 1;
  TTestImage image;
  image.Fill(2, 0, 40, 32);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), RouteLine + "\r\n");
  EXPECT_EQ(Device.MainWrites(), 0);
  EXPECT_EQ(Device.Memory(0, 40), image.Part(2));
}

// A processor behind the main processor whose route has not dropped yet (a
// run stopped in its part just before) takes the main processor's 0x7F as
// readily. Its refusal of the check's address gives it away: nothing goes to
// it, and the next connect waits until its route has dropped.
const std::string KeptLine = "Main processor did not answer its connect: a processor behind it kept the line";

TEST_F(K7310Link, AMainPartWaitsForALineStillRoutedToDrop) {
  Device.RoutedAtStart = 1;
  Device.FallBackAfterMs = 1500;
  TTestImage image;
  image.Fill(1, 0, 300, 36);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), KeptLine + "\r\n");
  EXPECT_EQ(Device.WritesAt(2), 0) << "nothing for the display";
  EXPECT_EQ(Device.FallBacks(), 1);
  EXPECT_EQ(Device.Memory(0, 300), image.Part(1));
}

TEST_F(K7310Link, AMainPartIsNeverWrittenIntoAProcessorThatKeepsTheLine) {
  Device.RoutedAtStart = 1;
  TTestImage image;
  image.Fill(1, 0, 300, 37);
  const auto run = RunToFailure(image, 90000);
  ASSERT_TRUE(run);
  ExpectRouteFailure(*run, Device, KeptLine);
}

// A device held up answers each 0x7F it was sent once it goes on: the
// acknowledge that opens the session and a NACK for each further one, all
// together. The NACKs are read away with the acknowledge rather than taken
// for the replies to the check that follows.
TEST_F(K7310Link, ALateConnectAnswerLeavesNoReplyBehind) {
  Device.Change(TReply::Connect, 0, [](Bytes) { return Bytes{}; });
  Device.Change(TReply::Connect, 1, [](Bytes) { return Bytes{0x79, 0x1F, 0x1F}; }, true);
  TTestImage image;
  image.Fill(1, 0, 100, 39);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), "");
  EXPECT_EQ(Device.Count(TReply::Connect), 2);
  EXPECT_EQ(Device.Memory(0, 100), image.Part(1));
}

// The check's read given up by the boot loader before its address came (a
// line held up): the address's bytes are refused as commands, two NACKs. That
// is no refusal of the address: the check is made again, and the main
// processor's part goes on.
TEST_F(K7310Link, TwoRefusalsOfTheCheckAddressAreNoAnswer) {
  Device.Change(TReply::ReadAddress, 0, [](Bytes) { return Bytes{0x1F, 0x1F}; });
  TTestImage image;
  image.Fill(1, 0, 100, 40);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log().find(KeptLine), std::string::npos) << host->Host.Log();
  EXPECT_EQ(Device.Count(TReply::Connect), 1);
  EXPECT_EQ(Device.Memory(0, 100), image.Part(1));
}

// Bytes that a held-up line delivers late, all at once, are no answers to
// what is sent after the route has dropped: one connect fails on them, and
// the wait for the route to drop reads the rest away.
TEST_F(K7310Link, BytesDeliveredLateAreReadAwayOnceTheRouteHasDropped) {
  Device.FallBackAfterMs = 1500;
  Device.Change(TReply::Route, 0, [](Bytes echo) {
    echo.insert(echo.end(), 12, 0xA5);
    return echo;
  }, true);
  TTestImage image;
  image.Fill(2, 0, 40, 41);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(Device.Count(TReply::Route), 2) << "one connect failed, the next one held";
  EXPECT_EQ(Device.Memory(0, 40), image.Part(2));
}

// A block that reads back other bytes is erased and written again without
// counting a failure, but not for ever: the fourth difference in a row is a
// failed reply. Read data 0 is the connect's check; 1 to 4 the read-backs.
TEST_F(K7310Link, ABlockThatKeepsReadingBackOtherBytesCountsAsAFailure) {
  for (int i = 1; i <= 4; ++i)
    Device.Change(TReply::ReadData, i, [](Bytes data) {
      data.back() ^= 0x01;
      return data;
    }, true);
  TTestImage image;
  image.Fill(1, 0, 200, 38);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), "Main processor: the block at 08000000 reads back other bytes after 3 rewrites\r\n");
  EXPECT_EQ(Device.Count(TReply::EraseCommand), 5) << "the first erase, three rewrites, and one after the failure";
  EXPECT_EQ(Device.Memory(0, 200), image.Part(1));
}

// An echo of the route byte that comes after the route was taken is an
// answer to an earlier byte: read again, not a reason for a second 0x7F,
// which a boot loader in its session would take as the start of a command.
TEST_F(K7310Link, ALateRouteEchoIsReadAgain) {
  Device.Change(TReply::Connect, 0, [](Bytes) { return Bytes{0x11, 0x79}; }, true);
  TTestImage image;
  image.Fill(2, 0, 40, 33);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  std::vector<TTraceChunk> expected;
  AppendTrace(expected, true, {0x11});
  AppendTrace(expected, false, {0x11});
  AppendTrace(expected, true, {0x7F});
  AppendTrace(expected, false, {0x11, 0x79});
  AppendRouteCheck(expected);
  const std::vector<TTraceChunk> trace = Device.Trace();
  ASSERT_GE(trace.size(), expected.size());
  EXPECT_EQ(std::vector<TTraceChunk>(trace.begin(), trace.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(host->Host.Log(), "");
  EXPECT_EQ(Device.Memory(0, 40), image.Part(2));
}

// Six erase commands refused in a row, and then Read Memory refused too:
// read protection, named, and no restart that would meet the same refusals.
TEST_F(K7310Link, RefusedEraseAndRefusedReadNameReadProtection) {
  for (int i = 0; i < 6; ++i) Device.Change(TReply::EraseCommand, i, [](Bytes) { return Bytes{0x1F}; });
  // Read command 0 is the check of the connect, which the device answers.
  Device.Change(TReply::ReadCommand, 1, [](Bytes) { return Bytes{0x1F}; });
  TTestImage image;
  image.Fill(1, 0, 300, 34);
  const auto run = RunToFailure(image, 30000);
  ASSERT_TRUE(run);
  const TK7310Host& host = *run;
  const std::string line =
      "the device refuses to be written and read (read protection): Main processor refused Erase and Read Memory";
  EXPECT_EQ(host.Host.RunStatus().FailCause, CmFailCause::Protection);
  EXPECT_EQ(host.Host.RunStatus().LastFailure, line);
  EXPECT_EQ(host.Host.Log(), Repeated(6, "EraseMemComm: No Ack: 1f\r\n") + line + "\r\n");
  EXPECT_EQ(Device.Count(TReply::Connect), 1) << "no restart";
}

// Six refusals in a row on a line held up are no read protection when some
// of them were late answers. A NACK still on its way after the sixth, or one
// in front of the acknowledge of the check's own Read Memory, is not taken
// for the check's refusal: the device answers the check, the run starts
// again and the part is written. Read command 0 is the connect's route check,
// 1 the protection check.
struct LateRefusalCase {
  const char* Name;
  TReply Kind;
  int Occurrence;
  Bytes Reply;
};

void PrintTo(const LateRefusalCase& c, std::ostream* out) { *out << c.Name; }

class LateRefusal : public K7310Link, public ::testing::WithParamInterface<LateRefusalCase> {};

TEST_P(LateRefusal, IsNoReadProtection) {
  const LateRefusalCase& c = GetParam();
  for (int i = 0; i < 5; ++i) Device.Change(TReply::EraseCommand, i, [](Bytes) { return Bytes{0x1F}; });
  if (c.Kind != TReply::EraseCommand) Device.Change(TReply::EraseCommand, 5, [](Bytes) { return Bytes{0x1F}; });
  Device.Change(c.Kind, c.Occurrence, [reply = c.Reply](Bytes) { return reply; }, c.Kind != TReply::EraseCommand);
  TTestImage image;
  image.Fill(1, 0, 300, 42);
  const auto host = RunToEnd(image, ReadyText, 60000);
  ASSERT_TRUE(host);
  EXPECT_NE(host->Host.RunStatus().FailCause, CmFailCause::Protection) << host->Host.Log();
  EXPECT_EQ(host->Host.Log().find("read protection"), std::string::npos) << host->Host.Log();
  EXPECT_EQ(Device.Memory(0, 300), image.Part(1));
}

INSTANTIATE_TEST_SUITE_P(
    K7310Link, LateRefusal,
    ::testing::Values(LateRefusalCase{"BehindTheSixthRefusal", TReply::EraseCommand, 5, Bytes{0x1F, 0x1F}},
                      LateRefusalCase{"InFrontOfTheChecksAcknowledge", TReply::ReadCommand, 1, Bytes{0x1F, 0x79}}),
    [](const ::testing::TestParamInfo<LateRefusalCase>& p) { return p.param.Name; });

// A failed reply costs one retry. What the boot loader does with the frame
// that follows the failed reply decides what brings the line back in step:
// nothing after a refusal; the data it still sends is read and dropped; an
// address, a page list or a write frame it waits for is given bytes it
// refuses; after a lost acknowledge the scripted device, like the
// simulator, has given the command up, and the odd byte left over begins a
// command that one more 0xFF ends.
struct ResyncCase {
  const char* Name;
  TReply Kind;
  Bytes Reply;  // what the device's reply became; it went on as after an acknowledge unless it is a NACK
  const char* Log;
  // The trace after the failed reply (a lost one: from its command on),
  // through the command sent again.
  std::vector<TTraceChunk> After;
};

void PrintTo(const ResyncCase& c, std::ostream* out) { *out << c.Name; }

const bool FromHost = true, FromDevice = false;

std::vector<ResyncCase> ResyncCases() {
  const Bytes five = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return {
      {"WriteCommandNacked", TReply::WriteCommand, {0x1F}, "WrMemComm: No Ack: 1f\r\n", {{FromHost, {0x31, 0xCE}}}},
      {"NoiseBeforeWriteCommandAck", TReply::WriteCommand, {0x80, 0x79}, "WrMemComm: No Ack: 80\r\n",
       {{FromHost, five}, {FromDevice, {0x1F}}, {FromHost, {0x31, 0xCE}}}},
      // Silence is no chunk: the command and the bytes after it are one.
      // The five bytes are two refused pairs and the start of a command;
      // the sixth ends it.
      {"WriteCommandAckLost", TReply::WriteCommand, {}, "WrMemComm: Timeout\r\n",
       {{FromHost, {0x31, 0xCE, 0xFF, 0xFF}}, {FromDevice, {0x1F}}, {FromHost, {0xFF, 0xFF}}, {FromDevice, {0x1F}}, {FromHost, {0xFF, 0xFF}}, {FromDevice, {0x1F}},
        {FromHost, {0x31, 0xCE}}}},
      {"WriteAddressAckDamaged", TReply::WriteAddress, {0x55}, "WrMemAddr: No Ack: 55\r\n",
       {{FromHost, {0x01, 0xFF, 0xFF, 0xFE}}, {FromDevice, {0x1F}}, {FromHost, {0x31, 0xCE}}}},
      {"EraseCommandAckDamaged", TReply::EraseCommand, {0x55}, "EraseMemComm: No Ack: 55\r\n",
       {{FromHost, {0xFF, 0xFF}}, {FromDevice, {0x1F}}, {FromHost, {0x43, 0xBC}}}},
      {"ReadLengthAckDamaged", TReply::ReadLength, {0x55}, "RdMemLen: No Ack: 55\r\n", {{FromHost, {0x11, 0xEE}}}},
  };
}

class ResyncTest : public K7310Link, public ::testing::WithParamInterface<ResyncCase> {};

TEST_P(ResyncTest, AFailedReplyCostsOneRetryAndTheLineComesBackInStep) {
  const ResyncCase& c = GetParam();
  const bool taken = c.Reply != Bytes{0x1F};
  const Bytes reply = c.Reply;
  // The check of the main processor's connect reads first: a read's reply
  // of the download is the second of its kind.
  const bool read = c.Kind == TReply::ReadCommand || c.Kind == TReply::ReadAddress ||
                    c.Kind == TReply::ReadLength || c.Kind == TReply::ReadData;
  Device.Change(c.Kind, read ? 1 : 0, [reply](Bytes) { return reply; }, taken);
  TTestImage image;
  image.Fill(1, 0, 300, 35);
  const auto host = RunToEnd(image, ReadyText, 30000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), c.Log);
  EXPECT_EQ(Device.Count(TReply::Connect), 1);
  EXPECT_EQ(Device.Memory(0, 300), image.Part(1));

  // After the failed reply (a reply of data comes with the data behind it).
  const std::vector<TTraceChunk> trace = Device.Trace();
  auto from = trace.begin();
  if (!c.Reply.empty()) {
    from = std::find_if(trace.begin(), trace.end(), [&](const TTraceChunk& chunk) {
      return !chunk.FromHost && chunk.Bytes.size() >= c.Reply.size() &&
             std::equal(c.Reply.begin(), c.Reply.end(), chunk.Bytes.begin());
    });
    ASSERT_NE(from, trace.end());
    ++from;
  }
  EXPECT_NE(std::search(from, trace.end(), c.After.begin(), c.After.end()), trace.end())
      << ::testing::PrintToString(std::vector<TTraceChunk>(from, std::min(trace.end(), from + 8)));
}

INSTANTIATE_TEST_SUITE_P(Replies, ResyncTest, ::testing::ValuesIn(ResyncCases()),
                         [](const ::testing::TestParamInfo<ResyncCase>& p) { return p.param.Name; });

// A route lasts while the line carries bytes. Before a frame goes to a
// processor behind the main processor on a line that has been quiet long
// enough for the route to drop (a reply that came late as far as the host
// can tell, or one that timed out), the link checks the route again, and
// then sends the command whose exchange it left. A route that has dropped
// meets the check's 0x11 in the main processor's program, which echoes it:
// the link routes again.
struct QuietCase {
  const char* Name;
  TReply Kind;
  int DelayMs;          // the reply comes this late; 0: it is lost
  int FallBackAfterMs;  // the device's route lasts this long without a byte
  const char* Log;
  int FallBacks;
};

void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.Name; }

class QuietLineTest : public K7310Link, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietLineTest, AQuietLineHasItsRouteCheckedBeforeTheNextFrame) {
  const QuietCase& c = GetParam();
  Device.FallBackAfterMs = c.FallBackAfterMs;
  if (c.DelayMs > 0)
    Device.Delay(c.Kind, 0, c.DelayMs);
  else
    Device.Change(c.Kind, 0, [](Bytes) { return Bytes{}; }, true);
  TTestImage image;
  image.Fill(3, 0, 300, 36);
  const auto host = RunToEnd(image, ReadyText, 60000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(), c.Log);
  EXPECT_EQ(Device.Memory(0, 300), image.Part(3));
  EXPECT_EQ(Device.FallBacks(), c.FallBacks);
  EXPECT_EQ(Device.WritesAt(1) + Device.WritesAt(2) + Device.WritesAt(4), 0);

  // The route check, then the command whose exchange was left, from its start.
  std::vector<TTraceChunk> again;
  AppendRouteCheck(again);
  AppendTrace(again, FromHost, {0x31, 0xCE});
  AppendTrace(again, FromDevice, {0x79});
  AppendTrace(again, FromHost, {0x08, 0x00, 0x00, 0x00, 0x08});
  const std::vector<TTraceChunk> trace = Device.Trace();
  EXPECT_NE(std::search(trace.begin(), trace.end(), again.begin(), again.end()), trace.end())
      << ::testing::PrintToString(trace);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QuietLineTest,
    ::testing::Values(
        QuietCase{"WriteCommandAckLate", TReply::WriteCommand, 800, 1500, "", 0},
        QuietCase{"WriteCommandAckLost", TReply::WriteCommand, 0, 1500, "WrMemComm: Timeout\r\n", 0},
        QuietCase{"WriteCommandAckLostAndTheRouteDropped", TReply::WriteCommand, 0, 900,
                  "WrMemComm: Timeout\r\nRouteRdMemComm: No Ack: 11\r\n"
                  "Route to Loadcell communication may have dropped: routed again\r\n",
                  2}),
    [](const ::testing::TestParamInfo<QuietCase>& p) { return p.param.Name; });

// The route dropped where the host could not see it (the line was quiet
// for less than the guard allows; here the device drops it sooner): the
// read command sent again after a refused length reaches the main
// processor's program, whose 0x11 routes the line to the display and is
// echoed. That echo in place of an acknowledge puts the route in doubt: the
// link routes to the load-cell processor again instead of going on with
// the display's boot loader.
TEST_F(K7310Link, ARouteEchoInPlaceOfAnAcknowledgeRoutesAgain) {
  Device.Change(TReply::ReadLength, 0, [this](Bytes) {
    Device.FallBackAfterMs = 80;  // the retry's 100 ms pause outlasts the route
    return Bytes{0x1F};
  });
  Device.Change(TReply::Route, 2, [this](Bytes normal) {
    Device.FallBackAfterMs = 0;
    return normal;
  });
  TTestImage image;
  image.Fill(3, 0, 300, 37);
  const auto host = RunToEnd(image, ReadyText, 60000);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->Host.Log(),
            "RdMemLen: No Ack: 1f\r\nRdMemComm: No Ack: 11\r\n"
            "Route to Loadcell communication may have dropped: routed again\r\n");
  EXPECT_EQ(Device.Memory(0, 300), image.Part(3));
  EXPECT_EQ(Device.WritesAt(1) + Device.WritesAt(2) + Device.WritesAt(4), 0);
  EXPECT_EQ(Device.Count(TReply::Route), 3);  // the connect, the stray 0x11, the connect again
}

}  // namespace
