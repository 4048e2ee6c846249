// What a run's end says, said alike everywhere: the done event, the run
// record and the log's line of one run give the same outcome word, the same
// bytes (as each command defines them) and the same seconds, from one clock;
// a count of one is named in the singular.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"

namespace {

struct FiguresCase {
  const char* Name;
  std::vector<std::string> Sim;      // table.txt and flash.bin stand for the test's files
  std::vector<std::string> Command;  // FILE stands for the case's file
  int Exit;
  const char* Outcome;
  int Bytes;           // -1: the size of the case's file
  const char* Logged;  // the log line's outcome and units
  const char* DoneKey = nullptr;  // a field of the done event the command adds, and its value
  int DoneValue = 0;
};

void PrintTo(const FiguresCase& c, std::ostream* out) { *out << c.Name; }

QJsonObject LastObject(const std::string& lines) {
  const size_t end = lines.find_last_not_of('\n');
  const size_t start = lines.rfind('\n', end);
  return QJsonDocument::fromJson(QByteArray::fromStdString(lines.substr(start == std::string::npos ? 0 : start + 1)))
      .object();
}

class RunFigures : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(RunFigures, TheDoneEventTheRecordAndTheLogAgree) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  const FiguresCase& c = GetParam();
  TCliFolder dir;
  const std::vector<uint8_t> main = SeededBytes(0x300, 43);
  std::string flash(0x80000 + 3 * 0x10000, '\xFF');
  std::copy(main.begin(), main.end(), flash.begin());
  dir.Write("flash.bin", flash);
  dir.Write("table.txt", "1=3\n");
  const std::string file = c.Command[0] == "params" ? dir.Write("params.txt", "Par.1: Scale interval :2\n")
                                                    : dir.Write("main.hex", PartFile(main));
  std::vector<std::string> simArgs;
  for (const std::string& word : c.Sim) simArgs.push_back(dir.Exists(word) ? dir.Path(word) : word);
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(dir, simArgs)) << sim.Error();
  std::vector<std::string> args;
  for (const std::string& word : c.Command) args.push_back(word == "FILE" ? file : word);
  args.insert(args.end(), {"-p", sim.Port(), "--baud", "115200", "--json", "--record", "runs.jsonl"});
  const TQmssResult r = dir.Run(args, 60000);
  EXPECT_EQ(sim.Stop(), 0);
  ASSERT_EQ(r.ExitCode, c.Exit) << r.Err;

  const int bytes = c.Bytes >= 0 ? c.Bytes : static_cast<int>(dir.Read(file.substr(file.rfind('/') + 1)).size());
  const QJsonObject done = LastObject(r.Out);
  const QJsonObject record = LastObject(dir.Read("runs.jsonl"));
  ASSERT_EQ(done["event"].toString(), "done") << r.Out;
  EXPECT_EQ(done["outcome"].toString().toStdString(), c.Outcome);
  EXPECT_EQ(record["outcome"].toString().toStdString(), c.Outcome);
  EXPECT_EQ(done["bytes"].toInt(), bytes);
  EXPECT_EQ(record["bytes"].toInt(), bytes);
  if (c.DoneKey) {
    EXPECT_EQ(done[c.DoneKey].toInt(), c.DoneValue) << c.DoneKey;
  }

  // One clock: the same tenths of a second in all three.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", done["seconds"].toDouble());
  EXPECT_EQ(record["seconds"].toDouble(), done["seconds"].toDouble());
  const std::string log = dir.Read("LOG.TXT");
  // A firmware download's line goes on with the image's checksums.
  const std::string end = c.Command[0] == "download" ? ", image CRC-32 " : "\r\n";
  EXPECT_NE(log.find(sim.Port() + ": " + c.Logged + ", " + seconds + " s" + end), std::string::npos)
      << "want \"" << c.Logged << ", " << seconds << " s\" in\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, RunFigures,
    ::testing::Values(
        FiguresCase{"Download", {"k7310", "--awake"}, {"download", "k7310", "FILE"}, 0, "verified", 0x300,
                    "verified, 768 bytes"},
        FiguresCase{"IdentifyOneProcessor", {"k7310", "--awake"}, {"identify", "k7310", "--processors", "main"}, 0,
                    "done", 0, "done, 1 processor", "processors", 1},
        FiguresCase{"VerifyEqual",
                    {"k7310", "--awake", "--image", "flash.bin"},
                    {"verify", "k7310", "FILE", "--processors", "main"},
                    0,
                    "equal",
                    0x300,
                    "equal, 768 bytes"},
        FiguresCase{"ParamsDiffOfOneParameter", {"params", "--table", "table.txt"}, {"params", "diff", "FILE"}, 6,
                    "differs", -1, "differs: the device differs from the file, 1 parameter", "parameters", 1}),
    [](const ::testing::TestParamInfo<FiguresCase>& p) { return std::string(p.param.Name); });

}  // namespace
