// The run record of --record: SHA-256 against the standard's vectors, one
// whole line per run however many processes append at once, and `qmss runs`
// over a record that a real download and a failed one wrote.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/Runrecord.h"
#include "core/Sha256.h"
#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"
#include "tests/support/Pty.h"

namespace {

TEST(Sha256, KnownVectors) {
  struct Case {
    std::string Input;
    const char* Digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55, 56 and 64 bytes: the length field just fits, just does not, a whole block.
      {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
      {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
      {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Input.size());
    EXPECT_EQ(Sha256Hex(c.Input), c.Digest);
  }
  // Fed in pieces of any size, the same digest.
  TSha256 pieces;
  const std::string text = cases[3].Input;
  for (size_t at = 0; at < text.size(); at += 7) pieces.Add(text.data() + at, std::min<size_t>(7, text.size() - at));
  EXPECT_EQ(pieces.HexDigest(), cases[3].Digest);
}

TEST(RunRecord, OneWholeLinePerRunFromManyProcessesAtOnce) {
  TCliFolder dir;
  const std::string file = dir.Path("runs.jsonl");
  constexpr int Writers = 8, Each = 50;
  std::vector<pid_t> children;
  for (int w = 0; w < Writers; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TRunRecord record;
      record.Port = "COM" + std::to_string(w + 1);
      record.Cause = std::string(3000, static_cast<char>('a' + w));  // long lines
      std::string error;
      for (int n = 0; n < Each; ++n)
        if (!AppendRecord(file, record, error)) _exit(1);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = dir.Read("runs.jsonl");
  int lines = 0;
  size_t at = 0;
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(at, end - at)));
    ASSERT_TRUE(doc.isObject()) << "line " << lines << " is broken";
    const std::string port = doc.object()["port"].toString().toStdString();
    const std::string cause = doc.object()["cause"].toString().toStdString();
    EXPECT_EQ(cause, std::string(3000, static_cast<char>('a' + std::stoi(port.substr(3)) - 1)));
  }
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(lines, Writers * Each);
}

TEST(RunRecord, TimeIsIso8601WithItsZone) {
  const std::string time = RecordTimeNow();
  // 2026-12-13T12:04:05+01:00
  ASSERT_EQ(time.size(), 25u) << time;
  EXPECT_EQ(time[10], 'T');
  EXPECT_TRUE(time[19] == '+' || time[19] == '-') << time;
  EXPECT_EQ(time[22], ':') << time;
}

// A verified download and one that got no answer, recorded; `qmss runs`
// shows both with the count, and the last one alone with -n 1.
TEST(RunsCommand, RecordedRunsAsATableWithPassAndFail) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  TCliFolder dir;
  const std::vector<uint8_t> part = SeededBytes(0x300, 9);
  const std::string file = dir.Write("main.hex", PartFile(part));
  TSimProcess sim;
  ASSERT_TRUE(sim.Start(dir, {"k7310", "--awake"})) << sim.Error();
  const TQmssResult good =
      dir.Run({"download", "k7310", file, "-p", sim.Port(), "--baud", "115200", "--record", "runs.jsonl"});
  EXPECT_EQ(good.ExitCode, 0) << good.Err;
  TestPty silent;
  ASSERT_TRUE(silent.IsOpen());
  const TQmssResult none = dir.Run({"download", "k7310", file, "-p", silent.SlavePath(), "--connect-timeout", "1",
                                    "--record", "runs.jsonl"});
  EXPECT_EQ(none.ExitCode, 5) << none.Err;

  const std::string text = dir.Read("runs.jsonl");
  const size_t firstEnd = text.find('\n');
  ASSERT_NE(firstEnd, std::string::npos) << text;
  const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(0, firstEnd))).object();
  EXPECT_EQ(first["port"].toString().toStdString(), sim.Port());
  EXPECT_EQ(first["operation"].toString(), "download k7310");
  EXPECT_EQ(first["file"].toString().toStdString(), file);
  EXPECT_EQ(first["sha256"].toString().toStdString(), Sha256Hex(dir.Read("main.hex")));
  EXPECT_EQ(first["outcome"].toString(), "verified");
  EXPECT_EQ(first["bytes"].toInt(), 0x300);
  EXPECT_EQ(first["cause"].toString(), "");
  EXPECT_FALSE(first["station"].toString().isEmpty());
  EXPECT_FALSE(first["time"].toString().isEmpty());
  const QJsonObject second = QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(firstEnd + 1))).object();
  EXPECT_EQ(second["outcome"].toString(), "failed");
  EXPECT_NE(second["cause"].toString().toStdString().find("no answer from the device"), std::string::npos);

  const TQmssResult runs = dir.Run({"runs", "runs.jsonl"});
  EXPECT_EQ(runs.ExitCode, 0) << runs.Err;
  EXPECT_NE(runs.Out.find(sim.Port()), std::string::npos) << runs.Out;
  EXPECT_NE(runs.Out.find(" verified "), std::string::npos) << runs.Out;
  EXPECT_NE(runs.Out.find(" failed "), std::string::npos) << runs.Out;
  EXPECT_NE(runs.Out.find("\n2 runs: 1 passed, 1 failed\n"), std::string::npos) << runs.Out;
  const TQmssResult last = dir.Run({"runs", "runs.jsonl", "-n", "1"});
  EXPECT_NE(last.Out.find("\n1 run: 0 passed, 1 failed\n"), std::string::npos) << last.Out;
  EXPECT_EQ(last.Out.find(sim.Port()), std::string::npos) << last.Out;

  struct Bad {
    std::vector<std::string> Args;
  };
  for (const Bad& bad : {Bad{{"runs", "missing.jsonl"}}, Bad{{"runs", "runs.jsonl", "-n", "0"}}, Bad{{"runs"}}}) {
    const TQmssResult r = dir.Run(bad.Args);
    EXPECT_EQ(r.ExitCode, 2) << JoinArgs(bad.Args) << "\n" << r.Err;
  }
  // params records its runs too, one whose port did not open included.
  const std::string params = dir.Write("params.txt", "12:3\n");
  const TQmssResult noPort =
      dir.Run({"params", "send", params, "-p", "/dev/qmss-no-such-port", "--record", "params.jsonl"});
  EXPECT_EQ(noPort.ExitCode, 4) << noPort.Err;
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(dir.Read("params.jsonl"))).object();
  EXPECT_EQ(sent["operation"].toString(), "params send");
  EXPECT_EQ(sent["outcome"].toString(), "failed");
  EXPECT_EQ(sent["sha256"].toString().toStdString(), Sha256Hex("12:3\n"));
  EXPECT_NE(sent["cause"].toString().toStdString().find("/dev/qmss-no-such-port does not exist"), std::string::npos);

  // A record that cannot be written is refused before the device is touched.
  const TQmssResult unwritable =
      dir.Run({"download", "k7310", file, "-p", sim.Port(), "--record", dir.Path("no/such/folder/runs.jsonl")});
  EXPECT_EQ(unwritable.ExitCode, 2) << unwritable.Err;
  EXPECT_NE(unwritable.Err.find("cannot write the run record"), std::string::npos) << unwritable.Err;
  ASSERT_EQ(sim.Stop(), 0);
}

}  // namespace
