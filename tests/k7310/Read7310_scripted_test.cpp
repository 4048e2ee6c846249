// The K7310 channel that only looks (identify, read, verify) against the
// scripted device on the fake clock: the exact bytes of an identification,
// that nothing but connects, Get, Get Version, Get ID, Read Memory, Go and
// the final reboot goes out, read protection after Read Memory is refused
// six times in a row (and then no Go), a backup that takes a block only once two reads
// agree, a block that differs from the file counted only once two reads
// agree, a processor whose route does not hold, a pulled cable, and a final
// reboot whose answer comes behind noise.
#include <gtest/gtest.h>

#include <memory>

#include "comm/Channelcodes.h"

#include "comm/Commread7310.h"
#include "core/Model.h"
#include "hex/Hexfile.h"
#include "tests/k7310/Scripteddevice.h"
#include "tests/support/Channelhost.h"
#include "tests/support/Fakeclock.h"
#include "tests/support/Hexwriter.h"
#include "tests/support/Scriptedport.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ReadScripted : ::testing::Test {
  static constexpr const char* DevicePath = "/dev/scripted-k7310";
  TFakeClock Clock;
  TScriptedDevice Device;
  TScriptedPortFactory Ports{Clock, Device};
  std::shared_ptr<CmK7310Job> Job = std::make_shared<CmK7310Job>();
  ChannelHost Host;

  // Runs the job on processors wanted to its end (the final reboot answered).
  void Run(std::initializer_list<int> wanted, int timeoutMs = 60000) {
    for (bool& w : Job->Wanted) w = false;
    for (int p : wanted) Job->Wanted[p] = true;
    Host.Factory = [this](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
      return std::make_unique<CmRead7310>(model, settings, Job);
    };
    Device.Start();
    Host.StartOn(1, DevicePath, 115200, 'E');
    Host.PressStart();
    EXPECT_TRUE(Host.WaitForCompletedRuns(1, timeoutMs)) << Host.StateText() << "\n" << Host.Log();
    Device.Stop();
    Host.Shutdown();
  }

  Bytes HostBytes() const {
    Bytes bytes;
    for (const TTraceChunk& chunk : Device.Trace())
      if (chunk.FromHost) bytes.insert(bytes.end(), chunk.Bytes.begin(), chunk.Bytes.end());
    return bytes;
  }

};

TEST_F(ReadScripted, IdentifySendsConnectGetGetVersionGetIdGoAndTheFinalRebootOnly) {
  Job->Task = CmK7310Task::Identify;
  Run({0});
  const Bytes expected = {0x7F,                                // connect
                          0x11, 0xEE, 0x08, 0x01, 0x00, 0x00, 0x09, 0x00, 0xFF,  // its check: a byte at 0x08010000
                          0x00, 0xFF, 0x01, 0xFE, 0x02, 0xFD,  // Get, Get Version, Get ID
                          0x21, 0xDE, 0x08, 0x00, 0x00, 0x00, 0x08,  // Go
                          0x1B, 'B', 'O', 'O', 'T', 0x7F,            // the final reboot
                          0x21, 0xDE, 0x08, 0x00, 0x00, 0x00, 0x08};
  EXPECT_EQ(HostBytes(), expected);
  const CmK7310Unit& main = Job->Units[0];
  EXPECT_TRUE(main.Identified);
  EXPECT_EQ(main.ProductId, 0x0414);
  EXPECT_EQ(main.BootVersion, 0x22);
  EXPECT_EQ(main.Commands, (Bytes{0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43}));
  EXPECT_EQ(Host.Log(), "");
}

// A protected part refuses every Read Memory: the six refusals of the check
// after its connect prove nothing either way (and let the run go on, as a protected
// main processor refuses erase and write too), the read's six mean read
// protection once a seventh, asked on a quiet line, is refused as well. A
// protected boot loader refuses Go as well: none is sent, and
// the processor stays in its boot loader. The display's route drops by
// itself before the final reboot; a protected main processor cannot answer
// one, nor route the display.
struct ProtectedCase {
  const char* Name;
  int Processor;  // 0 main (the display wanted too), 1 display
  int RouteChecks;  // refused reads of the route check
  int FinalReboots;
  const char* Line;
};

void PrintTo(const ProtectedCase& c, std::ostream* out) { *out << c.Name; }

class ProtectedScripted : public ReadScripted, public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedScripted, SixRefusalsOfReadMemoryMeanReadProtectionAndNoGo) {
  const ProtectedCase& c = GetParam();
  Job->Task = CmK7310Task::Read;
  Device.FallBackAfterMs = 1500;
  const int refused = c.RouteChecks + CmRead7310::RefusalsForProtection + 1;
  for (int i = 0; i < refused; ++i) Device.Change(TReply::ReadCommand, i, [](Bytes) { return Bytes{0x1F}; });
  const int p = c.Processor;
  if (p == 0)
    Run({0, 1});
  else
    Run({1});
  EXPECT_TRUE(Job->Units[p].Protected);
  EXPECT_FALSE(Job->Units[p].Complete);
  if (p == 0) {
    EXPECT_TRUE(Job->Units[1].Skipped);
  }
  EXPECT_EQ(Device.Count(TReply::ReadCommand), refused);
  EXPECT_EQ(Device.Count(TReply::GoCommand), c.FinalReboots) << "no Go but the final reboot's";
  EXPECT_EQ(Device.Count(TReply::Escape), c.FinalReboots);
  std::string log;
  for (int i = 0; i < c.RouteChecks; ++i) log += "RouteRdMemComm: No Ack: 1f\r\n";
  for (int i = 0; i < CmRead7310::RefusalsForProtection; ++i) log += "RdMemComm: No Ack: 1f\r\n";
  EXPECT_EQ(Host.Log(), log + c.Line);
}

INSTANTIATE_TEST_SUITE_P(
    Processors, ProtectedScripted,
    ::testing::Values(
        ProtectedCase{"Main", 0, CmRead7310::RefusalsForProtection, 0,
                      "Main processor is read-protected: it stays in its boot loader until the device is powered off\r\n"},
        ProtectedCase{"Display", 1, CmRead7310::RefusalsForProtection, 1,
                      "Display is read-protected: it stays in its boot loader until the device is powered off\r\n"}),
    [](const ::testing::TestParamInfo<ProtectedCase>& p) { return p.param.Name; });

// Six refusals of the read on a line held up, the sixth with a late NACK
// still behind it: asked again on a quiet line, the display answers, and its
// read goes on to the end. Read command 0 is the route check.
TEST_F(ReadScripted, SixRefusalsWithALateOneAmongThemAreNoReadProtection) {
  Job->Task = CmK7310Task::Read;
  for (int i = 1; i <= 5; ++i) Device.Change(TReply::ReadCommand, i, [](Bytes) { return Bytes{0x1F}; });
  Device.Change(TReply::ReadCommand, 6, [](Bytes) { return Bytes{0x1F, 0x1F}; });
  Run({1});
  const CmK7310Unit& display = Job->Units[1];
  EXPECT_FALSE(display.Protected);
  EXPECT_TRUE(display.Complete) << Host.Log();
  EXPECT_EQ(display.Flash, Bytes(0x10000, 0xFF));
}

// A backup takes a block once two reads of it agree: every block is read
// twice, and a read hurt on the line once more.
struct BackupCase {
  const char* Name;
  int Occurrence;  // which read of the data is hurt, -1 none
  TScriptedDevice::TChange Change;
  int Reads;
  const char* Log;
};

class BackupScripted : public ReadScripted, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupScripted, ABlockCountsOnceTwoReadsAgree) {
  const BackupCase& c = GetParam();
  Job->Task = CmK7310Task::Read;
  if (c.Occurrence >= 0) Device.Change(TReply::ReadData, c.Occurrence, c.Change);
  Run({1});
  const CmK7310Unit& display = Job->Units[1];
  EXPECT_TRUE(display.Complete);
  EXPECT_EQ(display.Flash, Bytes(0x10000, 0xFF)) << "a hurt block was kept";
  EXPECT_EQ(Device.Count(TReply::ReadData), c.Reads);
  EXPECT_EQ(Host.Log(), c.Log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupScripted,
    ::testing::Values(
        BackupCase{"Clean", -1, {}, 2 * 256, ""},
        BackupCase{"BitFlipped", 0, [](Bytes d) { d[5] ^= 0x10; return d; }, 2 * 256 + 1, ""},
        // The first read of the fourth block comes behind a noise byte: 256
        // bytes are taken, the block's last byte is left behind and meets the
        // next command's acknowledge; the acknowledge behind it says that the
        // device took the command, and the address it waits for is ended
        // with one the device refuses.
        BackupCase{"ShiftedByNoise", 6,
                   [](Bytes d) {
                     d.insert(d.begin(), 0x9C);
                     return d;
                   },
                   2 * 256 + 1, "RdMemComm: No Ack: ff\r\n"}),
    [](const ::testing::TestParamInfo<BackupCase>& param) { return std::string(param.param.Name); });

// The final reboot's 0x7F is answered behind a noise byte, as a line with
// noise does at the end of a long backup: the byte is passed over and the
// acknowledge behind it taken. Were the noise taken for the program's answer,
// ESC would go to the main processor's boot loader, which has the line after
// B O O T and never answers it, and the run would never end.
TEST_F(ReadScripted, NoiseBeforeTheFinalConnectsAcknowledgeStillRestartsTheDevice) {
  Job->Task = CmK7310Task::Read;
  Device.Change(TReply::Connect, 1, [](Bytes normal) {
    normal.insert(normal.begin(), 0xF6);
    return normal;
  }, true);
  Run({1});
  EXPECT_TRUE(Job->Units[1].Complete);
  EXPECT_EQ(Device.Count(TReply::Escape), 1);
  EXPECT_EQ(Device.Count(TReply::GoAddress), 2) << "the display's Go and the final reboot's";
  EXPECT_EQ(Host.Log(), "");
}

// The route to the display falls back at once, eight times: the main
// processor's boot loader answers the connect and the route check's read.
// The display is not reached, and the main processor is started again each
// time so that its program can route the line.
TEST_F(ReadScripted, AProcessorWhoseRouteDoesNotHoldIsNotReadFromTheMainProcessor) {
  Job->Task = CmK7310Task::Read;
  Device.RoutesThatFallBack = CmRead7310::ConnectAttempts;
  Run({1});
  const CmK7310Unit& display = Job->Units[1];
  EXPECT_FALSE(display.Complete);
  EXPECT_FALSE(display.Answered);
  EXPECT_EQ(display.Silence, CmSilence::RouteNotHeld);
  // One byte read by each route check, nothing else.
  EXPECT_EQ(Device.Count(TReply::ReadData), CmRead7310::ConnectAttempts);
  std::string lines;
  for (int i = 0; i < CmRead7310::ConnectAttempts; ++i)
    lines += "Route to Display did not hold: the main processor answered\r\n";
  EXPECT_EQ(Host.Log(), lines);
}

// A cable pulled in the middle of a read ends the run as it ends a
// download: the port error is the run's failure, shown once, and the
// channel waits for its port.
TEST_F(ReadScripted, APulledCableEndsTheReadWithThePortError) {
  Job->Task = CmK7310Task::Read;
  for (bool& w : Job->Wanted) w = false;
  Job->Wanted[1] = true;
  Host.Factory = [this](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmRead7310>(model, settings, Job);
  };
  Device.Start();
  Host.StartOn(1, DevicePath, 115200, 'E');
  Host.PressStart();
  ASSERT_TRUE(RunUntil([&] { return Device.Count(TReply::ReadData) >= 4; }, 30000));
  Device.Unplug();
  ASSERT_TRUE(WaitSettled(*Host.ModelPtr, [&] { return Host.State() == CmState::PortAbsent; }, 30000))
      << Host.StateText();
  EXPECT_EQ(Host.RunStatus().Phase, CmPhase::Failed);
  EXPECT_EQ(Host.RunStatus().FailCause, CmFailCause::Port);
  ASSERT_EQ(Host.Errors().size(), 1u);
  EXPECT_EQ(Host.Errors()[0].rfind("Communication: ", 0), 0u) << Host.Errors()[0];
  const std::vector<std::string> ends = Host.RunEnds();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NE(ends[0].find(": failed: Communication: "), std::string::npos) << ends[0];
  EXPECT_FALSE(Job->Units[1].Complete);
  Device.Stop();
  Host.Shutdown();
}

// The read channel's sixth failed reply in a row opens the session again and
// carries on where it was (the download restarts its run instead: a backup
// started again would read everything again). The boot loader, in its
// session, refuses the second 0x7F, which counts as opened.
TEST_F(ReadScripted, SixFailuresInARowOpenTheSessionAgainAndCarryOn) {
  Job->Task = CmK7310Task::Verify;
  std::map<uint32_t, uint8_t> bytes;
  for (uint32_t i = 0; i < 16; ++i) bytes[0x08000000 + i] = 0xFF;
  WriteHexFile(Host.Folder() + "/file.hex", bytes);
  auto file = std::make_shared<HexFile>(0xB0000, 0x08000000);
  file->Load(Host.Folder() + "/file.hex");
  Job->File = file;
  // Read address 0 is the check after the connect.
  for (int i = 1; i <= 6; ++i) Device.Change(TReply::ReadAddress, i, [](Bytes) { return Bytes{0x1F}; });
  Run({0});
  const CmK7310Unit& main = Job->Units[0];
  EXPECT_TRUE(main.Complete);
  EXPECT_EQ(main.Differences, 0);
  EXPECT_EQ(Device.Count(TReply::Connect), 3) << "the first connect, the second, and the final reboot's";
  EXPECT_EQ(Device.Count(TReply::ReadData), 3) << "each connect's check, and the block";
  std::string nacks;
  for (int i = 0; i < 6; ++i) nacks += "RdMemAddr: No Ack: 1f\r\n";
  EXPECT_EQ(Host.Log(), nacks);
}

struct DifferenceCase {
  const char* Name;
  uint8_t FileValue;   // the device holds 0xFF
  bool HurtFirstRead;  // the first read of the block comes with a byte changed on the line
  int64_t Differences;
  int Reads;
};

struct VerifyScripted : ReadScripted, ::testing::WithParamInterface<DifferenceCase> {};

TEST_P(VerifyScripted, ADifferenceCountsOnceTwoReadsAgree) {
  const DifferenceCase& c = GetParam();
  Job->Task = CmK7310Task::Verify;
  std::map<uint32_t, uint8_t> bytes;
  for (uint32_t i = 0; i < 16; ++i) bytes[0x08080000 + i] = c.FileValue;
  WriteHexFile(Host.Folder() + "/file.hex", bytes);
  auto file = std::make_shared<HexFile>(0xB0000, 0x08000000);
  file->Load(Host.Folder() + "/file.hex");
  Job->File = file;
  if (c.HurtFirstRead) Device.Change(TReply::ReadData, 0, [](Bytes data) { data[5] = 0x00; return data; });
  Run({1});
  const CmK7310Unit& display = Job->Units[1];
  EXPECT_TRUE(display.Complete);
  EXPECT_EQ(display.Length, 16);
  EXPECT_EQ(display.Differences, c.Differences);
  EXPECT_EQ(display.FirstDifference, c.Differences > 0 ? 0 : -1);
  EXPECT_EQ(Device.Count(TReply::ReadData), c.Reads);
}

INSTANTIATE_TEST_SUITE_P(Cases, VerifyScripted,
                         ::testing::Values(DifferenceCase{"Equal", 0xFF, false, 0, 1},
                                           DifferenceCase{"HurtOnTheLine", 0xFF, true, 0, 2},
                                           DifferenceCase{"DeviceDiffers", 0x00, false, 16, 2}),
                         [](const ::testing::TestParamInfo<DifferenceCase>& param) { return std::string(param.param.Name); });

}  // namespace
