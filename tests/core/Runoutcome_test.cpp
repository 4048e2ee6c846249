// How a run ended, from the statuses the channel publishes and from a host
// that gave the run up; the words every host names an ending with; the log's
// line and the run record's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/Jsonline.h"
#include "core/Operations.h"
#include "core/Runoutcome.h"
#include "core/Runrecord.h"
#include "core/Runverdict.h"
#include "tests/support/Runstatusof.h"

namespace {

// Each case runs the same start (Connecting, then a quarter transferred), may give the run up,
// then publishes its last status three seconds later; after that a fresh run is driven to Stopped,
// so state from one run must not carry into the next.
TEST(RunOutcome, AGivenUpRunEndsAsFailedWithTheHostsCauseUnlessItCompletedFirst) {
  struct Case {
    const char* Name;
    bool GiveUp;
    CmRunStatus Last;       // what the channel publishes once stopped
    CmPhase Outcome;
    const char* Failure;    // the log's
    const char* Cause;      // the view's
    bool Interrupted;
  };
  CmRunStatus portFailed = RunStatusOf(CmPhase::Failed);
  // Two lines joined by CR LF: the log's failure keeps only the first line, and with no cause set
  // the view's cause stays empty.
  portFailed.LastFailure = "Communication: Could not read (STX) port\r\nCOM7 has hung up";
  CmRunStatus routeFailed = RunStatusOf(CmPhase::Failed);
  routeFailed.LastFailure = "RdMemLen: No Ack: 1f";
  // With a cause set, it wins over LastFailure for both the log's failure and the view's cause.
  routeFailed.Cause = "Route to Display did not hold: the main processor answered";
  const Case cases[] = {
      {"given up, then stopped as Abort stops it", true, RunStatusOf(CmPhase::Stopped), CmPhase::Failed, "no answer",
       "no answer", true},
      {"given up, and the channel went to rest without an outcome", true, RunStatusOf(CmPhase::Idle), CmPhase::Failed,
       "no answer", "no answer", true},
      {"given up, but it completed first", true, RunStatusOf(CmPhase::Done), CmPhase::Done, "", "", false},
      {"stopped by the user", false, RunStatusOf(CmPhase::Stopped), CmPhase::Stopped, "", "", true},
      {"the port failed: its first line, no cause to show", false, portFailed, CmPhase::Failed,
       "Communication: Could not read (STX) port", "", true},
      {"failed by the channel's own rule", false, routeFailed, CmPhase::Failed,
       "Route to Display did not hold: the main processor answered",
       "Route to Display did not hold: the main processor answered", true},
  };
  const auto start = TRunOutcome::Clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TRunOutcome outcome;
    TRunEnd end;
    // Take returns false while the run goes on; it fills the end only when a status closes the
    // run.
    EXPECT_FALSE(outcome.Take(RunStatusOf(CmPhase::Connecting, 0), start, end));
    EXPECT_FALSE(outcome.Take(RunStatusOf(CmPhase::Transferring, 0, 256, 1024), start, end));
    if (c.GiveUp) outcome.GiveUp("no answer");
    // ASSERT, since the end's fields are only meaningful once Take has returned true.
    ASSERT_TRUE(outcome.Take(c.Last, start + std::chrono::seconds(3), end));
    EXPECT_EQ(end.Outcome, c.Outcome);
    EXPECT_EQ(end.Failure, c.Failure);
    EXPECT_EQ(end.Cause, c.Cause);
    EXPECT_EQ(end.Interrupted, c.Interrupted);
    // What the view shows after the end must match what went to the log.
    EXPECT_EQ(outcome.Shown(), c.Outcome);
    EXPECT_EQ(outcome.ShownCause(), c.Cause);
    // The next run starts clean.
    EXPECT_FALSE(outcome.Take(RunStatusOf(CmPhase::Connecting, 0), start, end));
    // A Stopped in the next run ends as Stopped even after a given-up run, so the give-up was
    // cleared.
    ASSERT_TRUE(outcome.Take(RunStatusOf(CmPhase::Stopped), start, end));
    EXPECT_EQ(end.Outcome, CmPhase::Stopped);
  }
}

// A GiveUp before any run has started is dropped: the run that follows still ends as Stopped
// rather than Failed.
TEST(RunOutcome, NothingToGiveUpBetweenRuns) {
  TRunOutcome outcome;
  outcome.GiveUp("no answer");
  TRunEnd end;
  const auto now = TRunOutcome::Clock::now();
  EXPECT_FALSE(outcome.Take(RunStatusOf(CmPhase::Connecting, 0), now, end));
  ASSERT_TRUE(outcome.Take(RunStatusOf(CmPhase::Stopped), now, end));
  EXPECT_EQ(end.Outcome, CmPhase::Stopped);
}

TEST(RunVerdict, OneWordForEachEnding) {
  EXPECT_STREQ(VerdictWord(TRunVerdict::Verified), "verified");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Done), "done");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Equal), "equal");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Differs), "differs");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Refused), "refused");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Failed), "failed");
  EXPECT_STREQ(VerdictWord(TRunVerdict::Stopped), "stopped");
  // In these cases the flag turns only Done into Verified; Failed and Stopped keep their word with
  // the flag set.
  EXPECT_EQ(VerdictOf(CmPhase::Done, true), TRunVerdict::Verified);
  EXPECT_EQ(VerdictOf(CmPhase::Done, false), TRunVerdict::Done);
  EXPECT_EQ(VerdictOf(CmPhase::Failed, true), TRunVerdict::Failed);
  EXPECT_EQ(VerdictOf(CmPhase::Stopped, true), TRunVerdict::Stopped);
}

TEST(RunEndLine, NamesTheRunAndHowItEnded) {
  // The unit word "bytes" in the line comes from the label; the checksums and backup start empty
  // here and are added below.
  TRunLabel label{OpSwDlK7310, "Software Download - K7310", "total.hex", "COM7", true, "bytes", std::nullopt, ""};
  TRunEnd end;
  end.Outcome = CmPhase::Failed;
  end.Failure = "the device stopped answering at Display 28%: check the cable and the power";
  end.Units = 2816;
  end.Seconds = 42.04;
  // 42.04 s is shown with one decimal as 42.0, and the log line ends in CR LF.
  EXPECT_EQ(RunEndLine(label, end),
            "Run ended: Software Download - K7310, total.hex, COM7: failed: the device stopped answering at Display "
            "28%: check the cable and the power, 2816 bytes, 42.0 s\r\n");
  end.Outcome = CmPhase::Done;
  EXPECT_EQ(RunEndLine(label, end), "Run ended: Software Download - K7310, total.hex, COM7: verified, 2816 bytes, 42.0 s\r\n");
  // A firmware download's image: its checksums end the line.
  label.ImageSums = TImageChecksum{0x23CE8DD8, "383233cc", 8};
  EXPECT_EQ(RunEndLine(label, end),
            "Run ended: Software Download - K7310, total.hex, COM7: verified, 2816 bytes, 42.0 s, image CRC-32 "
            "23CE8DD8, SHA-256 383233cc\r\n");
  // A download the device was backed up before names the backup last.
  label.Backup = "C:\\svc\\BACKUP-20261213-120405.hex";
  EXPECT_EQ(RunEndLine(label, end),
            "Run ended: Software Download - K7310, total.hex, COM7: verified, 2816 bytes, 42.0 s, image CRC-32 "
            "23CE8DD8, SHA-256 383233cc, backup C:\\svc\\BACKUP-20261213-120405.hex\r\n");
}

TEST(RunRecord, OneJsonLineWithEveryFieldInItsOrder) {
  TRunRecord r;
  r.Time = "2026-12-13T12:04:05+01:00";
  r.Station = "line3-pc";
  r.Port = "COM12";
  r.Operation = RecordOperationOf(OpSwDlK7310);
  r.File = "C:\\fw\\total.hex";
  r.Sha256 = "9f2c";
  r.ImageSha256 = "3832";
  r.Outcome = "failed";
  r.Bytes = 0;
  r.Seconds = 60.04;
  r.Cause = "no answer from the scale's boot loader within 1 min: \"power\" the scale";
  // Keys come in a fixed order; backslashes and quotes in strings are escaped, 60.04 s becomes
  // 60.0, a zero byte count is still written, and the record ends in a bare LF.
  EXPECT_EQ(RecordLine(r),
            "{\"time\":\"2026-12-13T12:04:05+01:00\",\"station\":\"line3-pc\",\"port\":\"COM12\","
            "\"operation\":\"download k7310\",\"file\":\"C:\\\\fw\\\\total.hex\",\"sha256\":\"9f2c\","
            "\"image_sha256\":\"3832\",\"outcome\":\"failed\",\"bytes\":0,\"seconds\":60.0,"
            "\"cause\":\"no answer from the scale's boot loader within 1 min: \\\"power\\\" the scale\"}\n");
  // The backup written before a download: a key of its own after the
  // others, only in a record that has one.
  r.Backup = "C:\\svc\\BACKUP-20261213-120405.hex";
  // Only the tail is checked: the backup key follows cause and appears only once Backup is set.
  EXPECT_TRUE(RecordLine(r).ends_with(
      ",\"cause\":\"no answer from the scale's boot loader within 1 min: \\\"power\\\" the scale\","
      "\"backup\":\"C:\\\\svc\\\\BACKUP-20261213-120405.hex\"}\n"))
      << RecordLine(r);
  EXPECT_EQ(RecordOperationOf(OpSwDlTrx5170), "download trx5170l");
  EXPECT_EQ(RecordOperationOf(OpParDl), "params send");
  EXPECT_EQ(RecordOperationOf(OpParUlTest), "params receive");
  // Both parameter receive operations share one record word; OpNone gives an empty one.
  EXPECT_EQ(RecordOperationOf(OpParUlDownload), "params receive");
  EXPECT_EQ(RecordOperationOf(OpNone), "");
}

// The record's time, on every system (Windows' C library names its zone
// instead of giving +01:00 for %z): 2026-12-13T12:04:05+01:00.
TEST(RunRecord, TimeIsIso8601WithItsZonesOffset) {
  auto expectShape = [](const std::string& time) {
    // 25 characters as in 2026-12-13T12:04:05+01:00: 'T' at 10, the offset's sign at 19 and its
    // colon at 22.
    ASSERT_EQ(time.size(), 25u) << time;
    EXPECT_EQ(time[10], 'T') << time;
    EXPECT_TRUE(time[19] == '+' || time[19] == '-') << time;
    EXPECT_EQ(time[22], ':') << time;
  };
  expectShape(RecordTimeNow());
#ifndef _WIN32
  const char* const before = std::getenv("TZ");
  // The value is copied before setenv, which may overwrite the string getenv pointed to.
  const std::string saved = before ? before : "";
  // POSIX TZ signs run west-positive: "<+0530>-5:30" is five and a half hours east, so +05:30, and
  // "<-03>3" is three hours west, so -03:00; the half-hour zone checks that minutes are kept.
  const std::pair<const char*, const char*> zones[] = {{"UTC0", "+00:00"}, {"<+0530>-5:30", "+05:30"},
                                                       {"<-03>3", "-03:00"}};
  for (const auto& [zone, offset] : zones) {
    setenv("TZ", zone, 1);
    // tzset makes the C library read the new TZ before RecordTimeNow asks for local time.
    tzset();
    const std::string time = RecordTimeNow();
    expectShape(time);
    EXPECT_EQ(time.substr(19), offset) << zone;
  }
  // TZ is put back, or removed if it was unset, so later tests see the machine's own zone.
  if (before)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // Without this second tzset the library would keep the last test zone.
  tzset();
#endif
}

}  // namespace
