// The start-up and shut-down every host runs: the host's steps in their
// places, the first channel and its thread, and at the end the thread ended
// before the model goes; and the start-up's port probe.
#include <map>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Commthrd.h"
#include "comm/Portmap.h"
#include "core/Session.h"
#include "files/Logfile.h"
#ifndef _WIN32
#include "tests/support/Pty.h"
#endif
#include "tests/support/Tempdir.h"
#include "tests/support/Testhost.h"

namespace {

TEST(Session, RunsTheHostsStepsInTheirPlacesAndEndsTheThreadBeforeTheModel) {
  TTestHost host;
  TLogFile log;
  const std::string logPath = host.Folder() + "/LOG.TXT";
  std::vector<std::string> steps;
  TSession session(host);
  session.Steps.WriteModelIni = false;
  session.Steps.Configure = [&](TModel& model) {
    EXPECT_EQ(host.Model, &model);
    EXPECT_TRUE(session.ControllerPtr) << "the controller exists for the host's configuration";
    steps.push_back("configure");
  };
  session.Steps.Log = &log;
  session.Steps.OpenLog = [&] {
    steps.push_back("open log");
    log.Open(logPath);
  };
  session.Steps.BeforeFirstChannel = [&] {
    EXPECT_EQ(ReadWholeFile(logPath).find(TLogFile::StartBannerLine()), 2u) << "the start banner is written first";
    EXPECT_EQ(host.Model->CurrentThread(), nullptr);
    steps.push_back("before first channel");
  };
  session.Steps.BeforeModelEnds = [&] {
    ASSERT_TRUE(host.Model);
    EXPECT_FALSE(host.Model->ThreadRunning()) << "the thread has ended before the model goes";
    EXPECT_TRUE(host.CloseRequested);
    steps.push_back("before model ends");
  };

  session.Start();
  EXPECT_TRUE(ApplicationStarted);
  ASSERT_TRUE(host.Model);
  EXPECT_TRUE(host.Model->ThreadRunning());
  session.End();
  EXPECT_EQ(host.Model, nullptr);
  EXPECT_FALSE(session.ModelPtr);
  EXPECT_EQ(steps, (std::vector<std::string>{"configure", "open log", "before first channel", "before model ends"}));
  const std::string written = ReadWholeFile(logPath);
  EXPECT_NE(written.find(TLogFile::StopBannerLine()), std::string::npos) << written;
  EXPECT_FALSE(log.IsOpen());

  session.End();  // once only: nothing more happens
  EXPECT_EQ(steps.size(), 4u);
}

TEST(Session, LeavesTheStartFlagToAHostThatSetsItItself) {
  TTestHost host;
  ApplicationStarted = false;
  TSession session(host, {.WriteModelIni = false, .SetApplicationStarted = false});
  session.Start();
  EXPECT_FALSE(ApplicationStarted);
  ASSERT_TRUE(host.Model->ThreadRunning());
  EXPECT_EQ(host.Model->CurrentThread()->Passes(), 0u) << "no step before the flag is set";
  // The program start sets it once its windows exist.
  ApplicationStarted = true;
  session.End();
  EXPECT_EQ(host.Model, nullptr);
}

TEST(Session, WithoutLogWritesNoBannersAndTheModelWritesItsIniKeys) {
  TTestHost host;
  {
    TSession session(host);
    session.Start();
    host.Model->SwDl.SetOperation(3);
  }  // ended by its destructor
  EXPECT_NE(ReadWholeFile(host.IniFileName()).find("OPERATION=Parameters from PC to device"), std::string::npos);
}

// The probe runs on pseudo-terminals, which Windows lacks.
#ifndef _WIN32
class PortProbe : public ::testing::Test {
 protected:
  void SetUp() override { SetComOverrides({}); }
  void TearDown() override { SetComOverrides({}); }
};

// The configured port is kept when it opens; otherwise the lowest that opens
// takes its place. Every other number points at nothing: the machine's own
// ports are opened by tests that run at the same time.
TEST_F(PortProbe, KeepsAConfiguredPortThatOpensElseTakesTheLowestThatOpens) {
  struct Case {
    int Configured;  // the port the INI names
    int Lower;       // a port that opens, below or above it
    int Higher;      // another that opens
    int Taken;
  };
  for (const Case& c : {Case{7, 3, 7, 7}, Case{251, 250, 252, 250}}) {
    TestPty lower;
    TestPty higher;
    ASSERT_TRUE(lower.IsOpen() && higher.IsOpen());
    std::map<int, std::string> ports;
    for (int n = 1; n <= 256; ++n) ports[n] = "/nonexistent/tty";
    ports[c.Lower] = lower.SlavePath();
    ports[c.Higher] = higher.SlavePath();
    SetComOverrides(ports);
    CmConfig config;
    config.Connection = 1;
    config.Port = c.Configured;
    EXPECT_TRUE(ProbeConfiguredPort(config)) << c.Configured;
    EXPECT_EQ(config.Connection, 1);
    EXPECT_EQ(config.Port, c.Taken) << c.Configured;
    EXPECT_TRUE(ComPortOpens(config.Port)) << "the probe closes the port again";
  }
}
#endif

}  // namespace
