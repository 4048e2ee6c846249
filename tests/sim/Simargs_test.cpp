// "qmss sim" arguments, and the command itself end to end when the qmss
// program has been built.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "Rawhost.h"
#include "sim/Simargs.h"
#include "tests/support/Tempdir.h"

namespace {

// Asserts that parsing succeeds and returns the parsed arguments.
SimArguments Parse(const std::vector<std::string>& args) {
  SimArguments parsed;
  std::string error;
  EXPECT_TRUE(ParseSimArguments(args, parsed, error)) << error;
  return parsed;
}

TEST(SimArgs, OptionsReachTheSimulatorSettings) {
  // Options may be given as "--option value" or "--option=value". "--drop=1:3" sets a rate of 1.0
  // with a limit of 3, while "--nack 0.25" has no limit, which reads as -1.
  SimArguments a = Parse({"k7310", "--seed", "99", "--nack", "0.25", "--drop=1:3", "--pace", "--awake",
                          "--read-protected", "--refuse-unerased", "--ignore-esc", "--route-fallback-ms", "0", "--disconnect-after", "1000", "--image", "x.bin",
                          "--dump", "out", "--latency-ms", "16"});
  EXPECT_EQ(a.Kind, SimKind::K7310);
  EXPECT_EQ(a.Options.Seed, 99u);
  EXPECT_DOUBLE_EQ(a.Options.Fault(SimFault::Nack).Rate, 0.25);
  EXPECT_EQ(a.Options.Fault(SimFault::Nack).Limit, -1);
  EXPECT_DOUBLE_EQ(a.Options.Fault(SimFault::Drop).Rate, 1.0);
  EXPECT_EQ(a.Options.Fault(SimFault::Drop).Limit, 3);
  EXPECT_TRUE(a.Options.Pace);
  EXPECT_TRUE(a.Options.Awake);
  EXPECT_TRUE(a.Options.ReadProtected);
  EXPECT_TRUE(a.Options.RefuseUnerased);
  EXPECT_FALSE(Parse({"k7310"}).Options.RefuseUnerased);
  EXPECT_TRUE(a.Options.IgnoreEscape);
  EXPECT_FALSE(Parse({"k7310"}).Options.IgnoreEscape);
  EXPECT_EQ(a.Options.RouteFallbackMs, 0);
  EXPECT_EQ(a.Options.DisconnectAfterBytes, 1000);
  EXPECT_EQ(a.Options.ImageFile, "x.bin");
  EXPECT_EQ(a.DumpDir, "out");
  EXPECT_EQ(a.Options.LatencyMs, 16);
  EXPECT_EQ(Parse({"trx5170l", "--latency-ms=1"}).Options.LatencyMs, 1);
  // Without --latency-ms, the latency is 0.
  EXPECT_EQ(Parse({"k7310"}).Options.LatencyMs, 0);

  SimArguments s = Parse({"stream", "--eol", "lf", "--interval-ms", "5", "--repeat", "0", "--long-line", "400",
                          "--file", "lines.txt"});
  EXPECT_EQ(s.Kind, SimKind::Stream);
  // "--eol lf" turns CrLf off.
  EXPECT_FALSE(s.Options.CrLf);
  EXPECT_EQ(s.Options.IntervalMs, 5);
  EXPECT_EQ(s.Options.Repeat, 0);
  EXPECT_EQ(s.Options.LongLine, 400);
  EXPECT_EQ(s.Options.StreamFile, "lines.txt");
  EXPECT_TRUE(Parse({"--help"}).Help);
  EXPECT_TRUE(Parse({"-h"}).Help);
}

TEST(SimArgs, BadArgumentsAreRefusedWithAReason) {
  // The cases refused are: no kind, an unknown kind, an extra word, an unknown option, a missing
  // value, a rate above 1, an empty limit, a non-number, a negative seed, a unit suffix, an
  // unknown eol, a value given to a flag, an option given twice, and a latency of 256, -1 or 1.5.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"k7311"},
      {"k7310", "params"},
      {"k7310", "--frobnicate"},
      {"k7310", "--nack"},
      {"k7310", "--nack", "1.5"},
      {"k7310", "--nack", "0.5:"},
      {"k7310", "--drop", "x"},
      {"k7310", "--seed", "-1"},
      {"k7310", "--route-fallback-ms", "10ms"},
      {"stream", "--eol", "cr"},
      {"k7310", "--pace=1"},
      {"k7310", "--seed", "1", "--seed=2"},
      {"k7310", "--awake", "--awake"},
      {"k7310", "--latency-ms", "256"},
      {"k7310", "--latency-ms", "-1"},
      {"k7310", "--latency-ms", "1.5"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    SimArguments parsed;
    std::string error;
    EXPECT_FALSE(ParseSimArguments(args, parsed, error));
    // Each refusal must come with a reason.
    EXPECT_FALSE(error.empty());
  }
}

// The qmss program of this build tree, empty when it has not been built.
std::string QmssProgram() {
  // QMSS_BINARY_DIR comes from the build; the path is used only if the file there can be executed.
  std::string path = std::string(QMSS_BINARY_DIR) + "/cli/qmss";
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

TEST(SimCommand, ServesUntilTerminatedAndDumps) {
  std::string qmss = QmssProgram();
  if (qmss.empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  namespace fs = std::filesystem;
  const TempDir folder;
  const fs::path dir = folder.Folder();
  std::ofstream(dir / "table.txt") << "12=3\n";

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child's stdout goes to the pipe, so the parent can read the first line the command
    // prints.
    dup2(out[1], 1);
    close(out[0]);
    std::string table = (dir / "table.txt").string();
    std::string dump = (dir / "dump").string();
    execl(qmss.c_str(), "qmss", "sim", "params", "--table", table.c_str(), "--dump", dump.c_str(),
          static_cast<char*>(nullptr));
    // 127 is the exit code when exec fails.
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
  std::string first(line);
  ASSERT_EQ(first.rfind("PORT /dev/", 0), 0u) << first;
  // Drops "PORT " (5 characters) and the newline, leaving the pty path.
  std::string port = first.substr(5, first.find('\n') - 5);
  {
    RawHost host(port, 9600);
    ASSERT_TRUE(host.IsOpen());
    host.Write(HostFrame(0xD0, {12, 0, '7', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ReadHostFrame(host), HostFrame(0xD1, {12, 0, 0}));
  }
  // SIGTERM must end serving with exit code 0 and leave the dump written.
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  fclose(stream);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream params(dir / "dump" / "params.txt");
  std::string text((std::istreambuf_iterator<char>(params)), std::istreambuf_iterator<char>());
  // The dump shows the write made over the line: 12 went from 3 to 7.
  EXPECT_EQ(text, "12=7\n");
  EXPECT_TRUE(fs::exists(dir / "dump" / "summary.json"));
  EXPECT_TRUE(fs::exists(dir / "dump" / "sent.bin"));
}

TEST(SimCommand, BadOptionsExitWithUsage) {
  std::string qmss = QmssProgram();
  if (qmss.empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  int status = std::system((qmss + " sim k7310 --no-such-option >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // An unknown option must end with exit code 2.
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
