// Every command that talks to a device, on two simulated devices at once
// (small images): each port's table reaches stdout under its port, the
// header names the command, each port has its row in the table of outcomes,
// and `qmss runs` counts the recorded runs as the exit codes say.
#include <gtest/gtest.h>

#include <map>

#include "cli/Downloadlog.h"
#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"

namespace {

struct SeveralCase {
  const char* Name;
  std::vector<std::string> Sim;      // the simulator of each port
  std::vector<std::string> Command;  // FILE stands for the case's file
  const char* Table;                 // in each port's table on stdout; empty: the command prints none
  std::vector<std::string> Files = {};  // each port writes, {port} standing for its name
};

void PrintTo(const SeveralCase& c, std::ostream* out) { *out << c.Name; }

// stdout grouped: "PORT:" and the port's table under it, indented.
std::map<std::string, std::string> Groups(const std::string& out) {
  std::map<std::string, std::string> groups;
  std::string port;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at);
    if (line.empty()) continue;
    if (line.rfind("  ", 0) == 0)
      groups[port] += line.substr(2) + "\n";
    else if (line.back() == ':')
      port = line.substr(0, line.size() - 1);
    else
      ADD_FAILURE() << "a line outside any port's group: " << line;
  }
  return groups;
}

class SeveralPorts : public ::testing::TestWithParam<SeveralCase> {};

TEST_P(SeveralPorts, EachPortsResultUnderItsPort) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  const SeveralCase& c = GetParam();
  TCliFolder dir;
  const std::vector<uint8_t> main = SeededBytes(0x300, 41);
  std::string flash(0x80000 + 3 * 0x10000, '\xFF');
  std::copy(main.begin(), main.end(), flash.begin());
  dir.Write("flash.bin", flash);
  dir.Write("lines.txt", "Par.1: Capacity :3000\r\nPar.2: Division :1\r\n");
  dir.Write("table.txt", "1=2\n12=10\n");
  const std::string file = c.Command[0] == "params" ? dir.Write("params.txt", "Par.1: Scale interval :2\n12:10\n")
                                                    : dir.Write("main.hex", PartFile(main));

  TSimProcess sims[2];
  std::vector<std::string> args;
  for (const std::string& word : c.Command) args.push_back(word == "FILE" ? file : word);
  for (TSimProcess& sim : sims) {
    std::vector<std::string> simArgs;
    for (const std::string& word : c.Sim) simArgs.push_back(dir.Exists(word) ? dir.Path(word) : word);
    ASSERT_TRUE(sim.Start(dir, simArgs)) << sim.Error();
    args.insert(args.end(), {"-p", sim.Port()});
  }
  args.insert(args.end(), {"--baud", "115200", "--record", "runs.jsonl"});
  const TQmssResult r = dir.Run(args, 60000);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  for (TSimProcess& sim : sims) EXPECT_EQ(sim.Stop(), 0);

  // The header names the command, the table of outcomes every port.
  std::string name = c.Command[0] == "params" ? "params " + c.Command[1] : c.Command[0];
  EXPECT_EQ(r.Err.rfind("qmss " + name + ": ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find(" on 2 ports at once: "), std::string::npos) << r.Err;
  const std::map<std::string, std::string> groups = Groups(r.Out);
  for (TSimProcess& sim : sims) {
    SCOPED_TRACE(sim.Port());
    // Its row of the table of outcomes (the port column as wide as the longest port).
    const size_t row = r.Err.find("\n" + sim.Port() + "  ");
    ASSERT_NE(row, std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.compare(r.Err.find_first_not_of(' ', row + 1 + sim.Port().size()), 5, "done "), 0) << r.Err;
    for (std::string written : c.Files) {
      written.replace(written.find("{port}"), 6, PortFileName(sim.Port()));
      EXPECT_TRUE(dir.Exists(written)) << written;
    }
    if (!*c.Table) continue;
    ASSERT_EQ(groups.count(sim.Port()), 1u) << r.Out;
    EXPECT_NE(groups.at(sim.Port()).find(c.Table), std::string::npos) << r.Out;
  }
  if (!*c.Table) {
    EXPECT_EQ(r.Out, "");
  }

  // Both runs recorded, and both counted as passed.
  const TQmssResult runs = dir.Run({"runs", "runs.jsonl"});
  EXPECT_NE(runs.Out.find("\n2 runs: 2 passed, 0 failed\n"), std::string::npos) << runs.Out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, SeveralPorts,
    ::testing::Values(
        SeveralCase{"DownloadK7310", {"k7310", "--awake"}, {"download", "k7310", "FILE"}, ""},
        SeveralCase{"IdentifyK7310",
                    {"k7310", "--awake"},
                    {"identify", "k7310", "--processors", "main"},
                    "Main processor           0x22"},
        SeveralCase{"IdentifyTrx5170l", {"trx5170l"}, {"identify", "trx5170l"}, "revision  5170L V1.3"},
        SeveralCase{"Verify",
                    {"k7310", "--awake", "--image", "flash.bin"},
                    {"verify", "k7310", "FILE", "--processors", "main"},
                    "Main processor           equal"},
        SeveralCase{"ParamsSend", {"params", "--table", "table.txt"}, {"params", "send", "FILE"}, "  1  2           2"},
        SeveralCase{"ParamsDiff", {"params", "--table", "table.txt"}, {"params", "diff", "FILE"}, "Scale interval"},
        SeveralCase{"ParamsReceive",
                    {"stream", "--file", "lines.txt", "--start-delay-ms", "1500", "--interval-ms", "20"},
                    {"params", "receive", "--idle", "0.5", "--out", "got-{port}.txt"},
                    "Par.2: Division :1",
                    {"got-{port}.txt", "CPSTORE-{port}.TXT"}}),
    [](const ::testing::TestParamInfo<SeveralCase>& p) { return std::string(p.param.Name); });

}  // namespace
