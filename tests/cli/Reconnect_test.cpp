// qmss download k7310 with the cable to a simulated K7310 pulled in the
// middle of the run: with --reconnect the command waits for the port, starts
// the run again from the beginning once it is back, and ends verified;
// without it, or when the port stays away, it ends with the run's failure.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdlib>
#include <iostream>

#include "sim/Simulators.h"
#include "tests/cli/Qmssprocess.h"
#include "tests/cli/Testimages.h"
#include "tests/support/Cable.h"

namespace {

struct ReconnectCase {
  const char* Name;
  std::vector<std::string> Options;  // added to the command
  bool PlugBack;                     // the cable goes back in after 2 s
  int ExitCode;
  std::vector<std::string> Said;     // lines on stderr, in this order
};

void PrintTo(const ReconnectCase& c, std::ostream* out) { *out << c.Name; }

class ReconnectTest : public ::testing::TestWithParam<ReconnectCase> {
 protected:
  void SetUp() override {
    if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
    SimOptions options;
    options.Awake = true;
    Sim = MakeSimulator(SimKind::K7310, options);
    std::string error;
    ASSERT_TRUE(Sim->Start(error)) << error;
    Cable = std::make_unique<TCable>(Dir.Path("ttyCABLE0"), Sim->SlavePath());
    ASSERT_TRUE(Cable->Plug());
  }
  void TearDown() override {
    Cable.reset();
    if (Sim) Sim->Stop();
  }

  // Waits for the process, taking its error output meanwhile, until done()
  // or ms have passed.
  void Serve(QProcess& qmss, int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(done && done()) && qmss.state() != QProcess::NotRunning) {
      qmss.waitForReadyRead(20);
      Err += qmss.readAllStandardError().toStdString();
    }
    Err += qmss.readAllStandardError().toStdString();
  }

  TCliFolder Dir;
  std::unique_ptr<SimDevice> Sim;
  std::unique_ptr<TCable> Cable;
  std::string Err;
};

TEST_P(ReconnectTest, APulledCableEndsTheRunOrItStartsAgainOnceTheCableIsBack) {
  const ReconnectCase& c = GetParam();
  const std::vector<uint8_t> part = SeededBytes(0x6000, 77);
  const std::string file = Dir.Write("total.hex", PartFile(part));
  QStringList args = {"download", "k7310", QString::fromStdString(file), "-p", QString::fromStdString(Cable->Path()),
                      "--baud", "115200"};
  for (const std::string& option : c.Options) args << QString::fromStdString(option);
  QProcess qmss;
  qmss.setWorkingDirectory(QString::fromStdString(Dir.Path()));
  qmss.setProcessEnvironment(Dir.Environment());
  qmss.start(QString::fromStdString(QmssProgram()), args);
  ASSERT_TRUE(qmss.waitForStarted(10000));

  Serve(qmss, 30000, [&] { return Sim->Received().size() > 6000; });
  ASSERT_GT(Sim->Received().size(), 6000u) << Err;
  Cable->Unplug();
  Serve(qmss, 2000);
  if (c.PlugBack) {
    ASSERT_TRUE(Cable->Plug());
  }
  Serve(qmss, 120000);
  ASSERT_EQ(qmss.state(), QProcess::NotRunning) << Err;
  EXPECT_EQ(qmss.exitCode(), c.ExitCode) << Err;
  size_t at = 0;
  for (const std::string& line : c.Said) {
    const size_t found = Err.find(line, at);
    EXPECT_NE(found, std::string::npos) << "\"" << line << "\" (in order) in:\n" << Err;
    if (found != std::string::npos) at = found + line.size();
  }

  const std::string log = Dir.Read("LOG.TXT");
  // A device path given to qmss has no COM number: the log names the path.
  EXPECT_EQ(log.find("COM255"), std::string::npos) << log;
  const size_t failed = log.find("total.hex, " + Cable->Path() + ": ");
  ASSERT_NE(failed, std::string::npos) << log;
  EXPECT_NE(log.find(": failed: Communication: ", failed), std::string::npos) << log;
  if (c.ExitCode == 0) {
    EXPECT_NE(log.find(": verified, 24576 bytes, ", failed), std::string::npos) << log;
    if (std::getenv("QMSS_PRINT_LOG")) std::cout << log << Err;
    Sim->Stop();
    std::string error;
    ASSERT_TRUE(Sim->Dump(Dir.Path("dump"), error)) << error;
    const std::string flash = Dir.Read("dump/main.bin");
    const std::string want = std::string(part.begin(), part.end()) + std::string(0x80000 - part.size(), '\xFF');
    EXPECT_TRUE(flash == want) << FirstDifference(flash, want);
  }
}

const std::string Waiting = "qmss download: waiting up to ";
// The cause leads; the fixed text of the port error follows it.
const std::string Fixed = " (Communication: ";
// The hang-up cause says what to do: only plug the cable in when qmss waits.
const std::string HungUp = " has hung up: the device is gone. ";
const std::string ItWaits = HungUp + "Plug it in again; the port opens again by itself.";
const std::string RunAgain = HungUp + "Plug it in again, then start the run again.";

INSTANTIATE_TEST_SUITE_P(
    Cable, ReconnectTest,
    ::testing::Values(
        ReconnectCase{"BackWithinTheWait",
                      {"--reconnect", "30"},
                      true,
                      0,
                      {ItWaits + Fixed, Waiting + "30 s for ", " is back; starting the run again from the beginning",
                       "qmss download: done, every part verified (Ready for download)"}},
        ReconnectCase{"StaysAway", {"--reconnect", "3"}, false, 1, {ItWaits + Fixed, Waiting + "3 s for ",
                                                                    " did not come back within 3 s"}},
        ReconnectCase{"NoWaitingByDefault", {}, true, 1, {RunAgain + Fixed, "qmss download: the run failed on "}}),
    [](const ::testing::TestParamInfo<ReconnectCase>& param) { return std::string(param.param.Name); });

// The --json stream of a run whose device refuses and loses some answers and
// whose cable is pulled in the middle: the failed answers are retries, the
// wait for the port and the new start are reconnect events, the port error is
// the only failure, the log's lines are log events, and the done event covers
// the whole run, both attempts.
TEST(ReconnectJson, RetriesAReconnectAndAVerifiedEndEachSaidByItsOwnEvent) {
  if (QmssProgram().empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  TCliFolder dir;
  SimOptions options;
  options.Awake = true;
  options.Seed = 5;
  options.Fault(SimFault::Nack) = {0.05, 4};
  options.Fault(SimFault::Drop) = {0.05, 2};
  std::unique_ptr<SimDevice> sim = MakeSimulator(SimKind::K7310, options);
  std::string error;
  ASSERT_TRUE(sim->Start(error)) << error;
  TCable cable(dir.Path("ttyCABLE0"), sim->SlavePath());
  ASSERT_TRUE(cable.Plug());

  const std::vector<uint8_t> part = SeededBytes(0x6000, 78);
  const std::string file = dir.Write("total.hex", PartFile(part));
  QProcess qmss;
  qmss.setWorkingDirectory(QString::fromStdString(dir.Path()));
  qmss.setProcessEnvironment(dir.Environment());
  qmss.start(QString::fromStdString(QmssProgram()),
             {"download", "k7310", QString::fromStdString(file), "-p", QString::fromStdString(cable.Path()), "--baud",
              "115200", "--reconnect", "30", "--json"});
  ASSERT_TRUE(qmss.waitForStarted(10000));
  std::string out, err;
  auto serve = [&](int ms, const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && !(done && done()) && qmss.state() != QProcess::NotRunning) {
      qmss.waitForReadyRead(20);
      out += qmss.readAllStandardOutput().toStdString();
      err += qmss.readAllStandardError().toStdString();
    }
    out += qmss.readAllStandardOutput().toStdString();
    err += qmss.readAllStandardError().toStdString();
  };
  serve(30000, [&] { return sim->Received().size() > 6000; });
  ASSERT_GT(sim->Received().size(), 6000u) << err;
  cable.Unplug();
  serve(2000, {});
  ASSERT_TRUE(cable.Plug());
  serve(120000, {});
  ASSERT_EQ(qmss.state(), QProcess::NotRunning) << err;
  EXPECT_EQ(qmss.exitCode(), 0) << err;
  if (std::getenv("QMSS_PRINT_LOG")) std::cout << out;

  std::vector<QJsonObject> events;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(at, end - at)));
    ASSERT_TRUE(doc.isObject()) << out.substr(at, end - at);
    events.push_back(doc.object());
  }
  ASSERT_GE(events.size(), 3u) << out;
  std::vector<std::string> order;  // reconnect actions and failures, in order
  int retries = 0;
  double firstAttempt = 0, lastAttempt = 0;  // the latest elapsed_s of each attempt
  bool restarted = false;
  for (const QJsonObject& e : events) {
    SCOPED_TRACE(QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString());
    const std::string name = e["event"].toString().toStdString();
    const std::string line = e["line"].toString().toStdString();
    if (name == "retry") {
      EXPECT_EQ(e["count"].toInt(), ++retries);
      EXPECT_EQ(line.find("Communication: "), std::string::npos);
    } else if (name == "failure") {
      // Only what failed: the port, and why (its line ended; while the cable
      // is out, the port does not open).
      EXPECT_TRUE(line.rfind("Communication: ", 0) == 0 || line.find(" has hung up: the device is gone.") != std::string::npos ||
                  line.find(" does not exist: check that the adapter is plugged in.") != std::string::npos)
          << line;
      order.push_back("failure");
    } else if (name == "log") {
      EXPECT_TRUE(line.rfind("Run ended: ", 0) == 0 || line == cable.Path() + " is open again") << line;
    } else if (name == "reconnect") {
      order.push_back(e["action"].toString().toStdString());
      if (order.back() == "wait") {
        EXPECT_EQ(e["wait_s"].toDouble(), 30.0);
      }
      if (order.back() == "restart") {
        EXPECT_EQ(e["attempt"].toInt(), 2);
        restarted = true;
      }
    } else if (name == "progress") {
      (restarted ? lastAttempt : firstAttempt) = e["elapsed_s"].toDouble();
    }
  }
  EXPECT_GT(retries, 0) << "the faults should have cost some answers";
  ASSERT_GE(order.size(), 3u) << out;
  // The port error, then the wait, and the new start last.
  EXPECT_EQ(order.front(), "failure");
  const auto wait = std::find(order.begin(), order.end(), "wait");
  EXPECT_NE(wait, order.end());
  EXPECT_EQ(std::count(order.begin(), order.end(), "wait"), 1);
  EXPECT_EQ(order.back(), "restart");
  const QJsonObject& done = events.back();
  EXPECT_EQ(done["event"].toString(), "done");
  EXPECT_TRUE(done["ok"].toBool());
  EXPECT_EQ(done["outcome"].toString(), "verified");
  EXPECT_EQ(done["attempts"].toInt(), 2);
  EXPECT_EQ(done["retries"].toInt(), retries);
  // Both attempts, and the wait between them.
  EXPECT_GE(done["seconds"].toDouble(), firstAttempt + lastAttempt) << out;
  EXPECT_EQ(done["bytes"].toInt(), static_cast<int>(part.size()));
}

}  // namespace
