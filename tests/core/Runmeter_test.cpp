// The whole run's figures from the run status records a channel publishes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Runmeter.h"
#include "core/Runoutcome.h"
#include "tests/support/Runstatusof.h"

namespace {

struct MeterCase {
  const char* Name;
  std::vector<CmRunStatus> Records;  // published in this order
  double Percent;                    // the overall share after them
  int64_t UnitsDone;
  std::vector<int> Verified;
};

// Parts of 1000 (main), 0 (display: no data), 500 (load-cell) and 500
// (Ethernet) bytes: the line work is three times the bytes, 6000 in all.
TEST(RunMeter, OverallShareUnitsAndVerifiedPartsFollowTheRecords) {
  const std::vector<int64_t> parts = {1000, 0, 500, 500};
  const MeterCase cases[] = {
      {"connecting to the first part", {RunStatusOf(CmPhase::Connecting, 0)}, 0, 0, {}},
      {"half of the first part written", {RunStatusOf(CmPhase::Transferring, 0, 500, 1000)}, 1000.0 / 6000 * 100, 500, {}},
      {"the first part written, half verified",
       {RunStatusOf(CmPhase::Transferring, 0, 1000, 1000), RunStatusOf(CmPhase::Verifying, 0, 500, 1000)},
       2500.0 / 6000 * 100, 1000, {}},
      {"the first part started: verified",
       {RunStatusOf(CmPhase::Verifying, 0, 1000, 1000), RunStatusOf(CmPhase::Finishing, CmRunStatus::NoPart)},
       50, 1000, {0}},
      {"the next part with data reached: the one before is behind it",
       {RunStatusOf(CmPhase::Verifying, 0, 1000, 1000), RunStatusOf(CmPhase::Connecting, 2)}, 50, 1000, {0}},
      // The bytes written stay as far as they got (the log's figure).
      {"a part whose verification fails is written again from its start",
       {RunStatusOf(CmPhase::Verifying, 0, 800, 1000), RunStatusOf(CmPhase::Connecting, 0), RunStatusOf(CmPhase::Transferring, 0, 100, 1000)},
       200.0 / 6000 * 100, 1000, {}},
      {"the last part in its verification",
       {RunStatusOf(CmPhase::Finishing, CmRunStatus::NoPart), RunStatusOf(CmPhase::Verifying, 3, 250, 500)},
       (3000 + 1500 + 1000 + 250) / 60.0, 2000, {}},
      {"a count past the part's end is held at its end", {RunStatusOf(CmPhase::Transferring, 2, 900, 500)},
       (3000 + 1000) / 60.0, 1500, {}},
  };
  for (const MeterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunMeter meter(parts, true);
    for (const CmRunStatus& r : c.Records) meter.Update(r, 10);
    const TRunFigures f = meter.Figures();
    EXPECT_NEAR(f.Fraction * 100, c.Percent, 0.01);
    EXPECT_EQ(f.UnitsDone, c.UnitsDone);
    EXPECT_EQ(f.UnitsTotal, 2000);
    EXPECT_EQ(meter.VerifiedParts(), c.Verified);
  }
}

// The bytes written of a run that was stopped after a retry had started it
// again: the closing line and the done event say what the log's line says.
TEST(RunMeter, BytesWrittenAreTheLogLinesFigure) {
  const std::vector<int64_t> parts = {1000, 0, 500, 500};
  const std::vector<CmRunStatus> records = {
      RunStatusOf(CmPhase::Connecting, 0),           RunStatusOf(CmPhase::Transferring, 0, 1000, 1000),
      RunStatusOf(CmPhase::Verifying, 0, 1000, 1000), RunStatusOf(CmPhase::Finishing, CmRunStatus::NoPart),
      RunStatusOf(CmPhase::Connecting, 2),           RunStatusOf(CmPhase::Transferring, 2, 256, 500),
      RunStatusOf(CmPhase::Connecting, 0),           RunStatusOf(CmPhase::Transferring, 0, 100, 1000),
      RunStatusOf(CmPhase::Stopped, CmRunStatus::NoPart)};
  TRunMeter meter(parts, true);
  TRunOutcome outcome;
  TRunEnd end;
  bool ended = false;
  for (const CmRunStatus& r : records) {
    meter.Update(r, 10);
    ended = outcome.Take(r, TRunOutcome::Clock::now(), end) || ended;
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(end.Units, 1256);
  EXPECT_EQ(meter.Figures().UnitsDone, end.Units);
}

TEST(RunMeter, RateAndTimeLeftAndACompletedRun) {
  TRunMeter meter({1000}, false);
  meter.Update(RunStatusOf(CmPhase::Transferring, CmRunStatus::NoPart, 250, 1000), 5);
  TRunFigures f = meter.Figures();
  EXPECT_DOUBLE_EQ(f.Fraction, 0.25);
  EXPECT_DOUBLE_EQ(f.Rate, 50);
  EXPECT_DOUBLE_EQ(f.SecondsLeft, 15);
  EXPECT_TRUE(meter.VerifiedParts().empty());
  // Before any unit: no estimate.
  TRunMeter fresh({1000}, false);
  fresh.Update(RunStatusOf(CmPhase::Connecting, CmRunStatus::NoPart), 2);
  EXPECT_EQ(fresh.Figures().SecondsLeft, -1);

  meter.Completed(8);
  f = meter.Figures();
  EXPECT_DOUBLE_EQ(f.Fraction, 1);
  EXPECT_EQ(f.UnitsDone, 1000);
  EXPECT_EQ(f.SecondsLeft, 0);
  EXPECT_EQ(meter.VerifiedParts(), std::vector<int>{0});
}

}  // namespace
