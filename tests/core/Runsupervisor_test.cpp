// The run supervisor on a fake clock: the connect limit, the stall limit and
// the run time-out, where the run was when the device was last heard; and
// the limits each operation's run is given.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <vector>

#include "core/Eventloop.h"
#include "core/Operations.h"
#include "core/Runlimits.h"
#include "core/Runsupervisor.h"
#include "hex/Hexfile.h"
#include "tests/support/Fakeclock.h"
#include "tests/support/Hexwriter.h"
#include "tests/support/Tempdir.h"

namespace {

using namespace std::chrono_literals;

// A run's device, as the supervisor sees it: a byte count and a run status
// the test moves, on a loop whose timers go by the fake clock.
class SupervisorTest : public ::testing::Test {
 protected:
  SupervisorTest()
      : Loop(&Clock), Watch(Loop, [this] { return Bytes; }, [this] { return Status; }) {
    Watch.OnLimit = [this](TRunLimit limit) { Limits.push_back({limit, Seconds()}); };
  }

  double Seconds() const { return std::chrono::duration<double>(Clock.Elapsed()).count(); }
  // Lets fake time pass in steps of 50 ms, serving the timers due.
  void Pass(std::chrono::milliseconds time) {
    const auto until = Clock.Elapsed() + time;
    while (Clock.Elapsed() < until) {
      Clock.AdvanceTo(Clock.Now() + 50ms);
      Loop.ProcessPending(0);
    }
  }
  void Hear(int64_t done) {
    Bytes += 10;
    Status.Phase = CmPhase::Transferring;
    Status.Part = 1;
    Status.DoneUnits = done;
    Status.TotalUnits = 1000;
  }

  struct Reached {
    TRunLimit Limit;
    double At;
  };

  TFakeClock Clock;
  TEventLoop Loop;
  uint64_t Bytes = 0;
  CmRunStatus Status;
  TRunSupervisor Watch;
  std::vector<Reached> Limits;
};

// Each limit once, within a look of its time, and none while the device talks.
TEST_F(SupervisorTest, AtTheFirstLimitReachedOnlyAndWithinALookOfItsTime) {
  struct Case {
    const char* Name;
    TRunLimits Limits;
    double AnswerAt;       // the device's first byte (seconds), -1: never
    double TalksUntil;     // then bytes every 100 ms until then
    TRunLimit Expected;
    double At;             // when the limit is due
  };
  const Case cases[] = {
      {"a device that never answers", {20, 10, 300}, -1, 0, TRunLimit::Connect, 20},
      {"silence before the first answer is the connect limit's, not the stall's", {20, 5, 300}, -1, 0,
       TRunLimit::Connect, 20},
      {"a device that goes quiet in the middle", {20, 10, 300}, 2, 30, TRunLimit::Stall, 40},
      {"a device that answers but never ends", {20, 10, 25}, 1, 60, TRunLimit::RunTime, 25},
      {"no connect limit: the run time-out ends it", {0, 10, 30}, -1, 0, TRunLimit::RunTime, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Limits.clear();
    const double begun = Seconds();
    Watch.Begin(c.Limits);
    while (Seconds() - begun < c.At + 2) {
      const double t = Seconds() - begun;
      if (c.AnswerAt >= 0 && t >= c.AnswerAt && t <= c.TalksUntil) Hear(static_cast<int64_t>(t * 10));
      Pass(100ms);
    }
    ASSERT_EQ(Limits.size(), 1u);
    EXPECT_EQ(Limits[0].Limit, c.Expected);
    EXPECT_GE(Limits[0].At - begun, c.At - 0.001);
    EXPECT_LE(Limits[0].At - begun, c.At + TRunSupervisor::WatchMs / 1000.0 + 0.1);
    EXPECT_FALSE(Watch.Watching()) << "a limit ends the watch";
    Watch.End();
  }
}

TEST_F(SupervisorTest, KeepsWhereTheRunWasWhenTheDeviceWasLastHeard) {
  Watch.Begin({20, 10, 0});
  EXPECT_FALSE(Watch.DeviceAnswered());
  Pass(1s);
  Hear(280);
  Pass(1s);
  // The status moves on without a byte (the channel's own count): the device
  // was last heard at 280.
  Status.DoneUnits = 300;
  Pass(3s);
  EXPECT_TRUE(Watch.DeviceAnswered());
  EXPECT_EQ(Watch.LastHeard().DoneUnits, 280);
  EXPECT_EQ(Watch.LastHeard().Part, 1);
  EXPECT_NEAR(Watch.SecondsSilent(), 4, 0.3);
  EXPECT_NEAR(Watch.Seconds(), 5, 0.01);
  Pass(8s);
  ASSERT_EQ(Limits.size(), 1u);
  EXPECT_EQ(Limits[0].Limit, TRunLimit::Stall);
  EXPECT_EQ(Watch.LastHeard().DoneUnits, 280);
}

TEST_F(SupervisorTest, ARebuiltChannelCountingFromZeroAgainCountsAsHeard) {
  Bytes = 500;  // a channel that has served runs before
  Watch.Begin({20, 10, 0});
  Pass(1s);
  EXPECT_FALSE(Watch.DeviceAnswered()) << "bytes from before the run are not an answer";
  Bytes = 3;
  Pass(1s);
  EXPECT_TRUE(Watch.DeviceAnswered());
}

TEST_F(SupervisorTest, EndStopsEveryLimitAndAWatchCanBeArmedAgain) {
  int ticks = 0;
  Watch.OnTick = [&](bool) { ++ticks; };
  Watch.Begin({5, 5, 10});
  Pass(1s);
  EXPECT_GT(ticks, 0);
  Watch.End();
  EXPECT_FALSE(Watch.InRun());
  const int ended = ticks;
  Pass(20s);
  EXPECT_TRUE(Limits.empty());
  EXPECT_EQ(ticks, ended);

  // The parts on their own, as qmss arms them: the run timer alone, then the
  // watch again (a port came back), which starts the connect limit anew.
  Watch.StartRunTimer(30);
  Pass(10s);
  Watch.Watch(5, 0);
  Pass(4s);
  EXPECT_TRUE(Limits.empty());
  Pass(2s);
  ASSERT_EQ(Limits.size(), 1u);
  EXPECT_EQ(Limits[0].Limit, TRunLimit::Connect);
}

TEST_F(SupervisorTest, ATickThatEndsTheRunEndsItsWatchToo) {
  Watch.OnTick = [&](bool) { Watch.End(); };
  Watch.Begin({1, 1, 0});
  Pass(5s);
  EXPECT_TRUE(Limits.empty());
}

// What each operation's run is held to, at 115200 baud 8E1 and at 1200.
TEST(RunLimits, EachOperationGetsTheLimitsOfItsKind) {
  const HexFile image(0xB0000, 0x08000000);
  struct Case {
    uint8_t Operation;
    int32_t Baud;
    double Connect, Stall;
    bool RunTimeout;
  };
  const Case cases[] = {
      {OpSwDlK7310, 115200, 60, 10, true},
      {OpSwDlK7310, 1200, 60, StallTimeoutSeconds(AnswerWaitSeconds(true, 1200, 'E')), true},
      {OpSwDlTrx5170, 115200, 60, 10, true},
      {OpParDl, 1200, 60, 10, false},
      {OpParUlDownload, 1200, 0, 0, false},
      {OpNone, 1200, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Operation) + " at " + std::to_string(c.Baud));
    const TRunLimits limits = RunLimitsFor(c.Operation, &image, c.Baud, 'E', 60);
    EXPECT_EQ(limits.ConnectSeconds, c.Connect);
    EXPECT_NEAR(limits.StallSeconds, c.Stall, 0.001);
    EXPECT_EQ(limits.RunSeconds > 0, c.RunTimeout);
  }
  EXPECT_GT(StallTimeoutSeconds(AnswerWaitSeconds(true, 1200, 'E')), 19);
  EXPECT_EQ(LateAfterSeconds(1.02), 3);
  EXPECT_NEAR(LateAfterSeconds(3.35), 6.7, 0.001);
}

// How long a firmware download takes at least: the wire time of its bytes;
// nothing for the operations whose length the device decides.
TEST(RunLimits, TheEstimateIsTheWireTimeOfTheRunsBytes) {
  TempDir dir;
  std::map<uint32_t, uint8_t> data;
  for (uint32_t i = 0; i < 0x10000; ++i) data[0x08000000 + i] = 0x5A;
  WriteHexFile(dir.File("main.hex"), data);
  HexFile image(0xB0000, 0x08000000);
  image.Load(dir.File("main.hex"));
  const int64_t bytes = K7310RunBytes(image);
  EXPECT_GT(bytes, 3 * 0x10000) << "written, read back and verified";
  // 11 bits a byte with parity E, 10 without.
  EXPECT_NEAR(RunEstimateSeconds(OpSwDlK7310, image, 1200, 'E'), bytes * 11 / 1200.0, 0.01);
  EXPECT_NEAR(RunEstimateSeconds(OpSwDlK7310, image, 115200, 'N'), bytes * 10 / 115200.0, 0.01);
  EXPECT_EQ(RunEstimateSeconds(OpParDl, image, 1200, 'E'), 0);
  EXPECT_EQ(RunEstimateSeconds(OpSwDlK7310, image, 0, 'E'), 0);
}

}  // namespace
