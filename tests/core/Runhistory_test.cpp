// A run record read back for the run history: newest first, each record's
// outcome noted at once and its fields read when asked for, lines without a
// record left out and counted, and of a file over its limit only the newest
// whole lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/Runhistory.h"
#include "core/Runrecord.h"
#include "tests/support/Tempdir.h"

namespace {

TRunRecord Record(const std::string& port, const std::string& outcome, double seconds) {
  TRunRecord r;
  r.Time = "2026-12-13T12:04:05+01:00";
  r.Port = port;
  r.Operation = "download k7310";
  r.File = "C:\\fw\\total \"v13\".hex";
  r.Outcome = outcome;
  r.Seconds = seconds;
  return r;
}

class RunHistoryTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    std::ofstream(Path, std::ios::binary) << text;
    return Path;
  }
  TempDir Dir;
  std::string Path = Dir.File("RUNS.JSONL");
  TRunHistory History;
  std::string Error;
};

TEST_F(RunHistoryTest, NewestFirstWithTheFieldsAsWritten) {
  Write(RecordLine(Record("COM1", "verified", 14.6)) + "not a record\n\n{\"port\":\"COM9\"}\r\n" +
        RecordLine(Record("COM2", "failed", 20)) + RecordLine(Record("COM3", "stopped", 1.5)) +
        // Written by hand, with blanks: read field by field.
        "{ \"port\" : \"COM4\", \"outcome\" : \"done\" }\n");
  ASSERT_TRUE(History.Load(Path, Error)) << Error;
  ASSERT_EQ(History.Count(), 4u);
  EXPECT_EQ(History.Outcome(0), "done");
  EXPECT_EQ(History.Fields(0).at("port"), "COM4");
  EXPECT_EQ(History.Unreadable(), 2u) << "a line that is no JSON, one without an outcome; blank lines are nothing";
  EXPECT_FALSE(History.Truncated());
  const char* const ports[] = {"COM3", "COM2", "COM1"};
  const char* const outcomes[] = {"stopped", "failed", "verified"};
  const char* const seconds[] = {"1.5", "20.0", "14.6"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(History.Outcome(i + 1), outcomes[i]);
    const auto fields = History.Fields(i + 1);
    EXPECT_EQ(fields.at("port"), ports[i]);
    EXPECT_EQ(fields.at("seconds"), seconds[i]) << "as written";
    EXPECT_EQ(fields.at("file"), "C:\\fw\\total \"v13\".hex");
  }
}

TEST_F(RunHistoryTest, AMissingFileIsAnEmptyHistory) {
  EXPECT_TRUE(History.Load(Dir.File("none.jsonl"), Error));
  EXPECT_EQ(History.Count(), 0u);
  EXPECT_TRUE(Error.empty());
}

// The limit cuts the file in the middle of a line: that line is left out,
// not read as a damaged record.
TEST_F(RunHistoryTest, OfALargerFileOnlyTheNewestWholeLines) {
  const std::string older = RecordLine(Record("COM1", "verified", 1));
  const std::string newer = RecordLine(Record("COM2", "done", 2)) + RecordLine(Record("COM3", "failed", 3));
  Write(older + newer);
  ASSERT_TRUE(History.Load(Path, Error, newer.size() + 5));
  EXPECT_TRUE(History.Truncated());
  ASSERT_EQ(History.Count(), 2u);
  EXPECT_EQ(History.Unreadable(), 0u);
  EXPECT_EQ(History.Fields(0).at("port"), "COM3");
  EXPECT_EQ(History.Fields(1).at("port"), "COM2");
}

}  // namespace
