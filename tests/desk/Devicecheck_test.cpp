// The device check's rules, on stand-in channels and the fake clock: each
// check takes the port from the download channel and hands it back through
// the model's restart, leaves the operation and the connection alone, is a
// run with its bar, Stop, limits, log line and record, and says what it
// found as qmss does. The looking channels themselves are proven against the
// simulator (tests/k7310, tests/framed, tests/gui).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "comm/Channelcodes.h"
#include "comm/K7310map.h"
#include "core/Model.h"
#include "core/Operations.h"
#include "desk/Framedevice.h"
#include "desk/Runwatch.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desk/Runrecords.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/desksupport/Lookstandin.h"

namespace {

const char* const ParameterFile = "Par.1: Scale type :2\r\nPar.5: Capacity :60000\r\nPar.8: Filter :4\r\n";

}  // namespace

class DeviceCheckTest : public DeskTest {
 protected:
  // The download view of operation at 115200 baud, then View, Device check.
  void ShowDeviceCheck(int operation = OpSwDlK7310) {
    const char* name = operation == OpSwDlTrx5170 ? "Software Download - TRX5170L" : "Software Download - K7310";
    Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") + name + "\r\n[" + name +
          "]\r\nBAUDRATE=115200\r\n[Parameters from PC to device]\r\nBAUDRATE=115200\r\n");
    Model().SetLookChannelFactory([this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TLookStandIn>(model, settings, Script, Bytes, LookChannels);
    });
    Menus().Click("MIViewDevice");
  }
  TFrDevice& Device() {
    auto* view = dynamic_cast<TFrDevice*>(Form->CurrentView());
    if (!view) throw std::logic_error("the device check is not shown");
    return *view;
  }
  // The check's button clicked: its channel is built and its run started.
  void Check(const std::string& button) {
    View().Click(button);
    ASSERT_TRUE(WaitForRestart());
    ASSERT_TRUE(RunUntil([&] { return Device().Running() == TFrDevice::TCheck::None || Script.State == 6; }));
  }
  void Publish(const CmRunStatus& status, uint64_t bytes = 0) {
    Script.RunStatus = status;
    Script.ChangeFlagged = true;
    ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
    Bytes += bytes;
  }
  // The run ends with outcome; the port is back with the download channel.
  void EndRun(CmPhase outcome) {
    Publish(RunStatusOf(outcome));
    ASSERT_EQ(Device().Running(), TFrDevice::TCheck::None);
    ASSERT_TRUE(WaitForRestart());
  }
  const TBarState& Bar() { return View()["pbProgress"].Bar; }

  std::atomic<uint64_t> Bytes{0};
  int LookChannels = 0;
};

// What a check's channel found, and what the view, the log and the record
// then say.
struct FindingCase {
  const char* Name;
  int Operation;
  const char* Button;
  std::function<void(DeskTest&)> Files;  // what the dialogs answer
  std::function<void(TFrDevice&)> Found;  // what the channel filled in
  const char* Result;                     // lResult; null: not looked at here
  std::vector<std::string> Row;           // the results' first body row
  const char* LogLine;                    // the start of LOG.TXT's line
  const char* Operation_;                 // the record's operation
  const char* Outcome;                    // the record's outcome
};

void PrintTo(const FindingCase& c, std::ostream* out) { *out << c.Name; }

class DeviceFindingTest : public DeviceCheckTest, public ::testing::WithParamInterface<FindingCase> {};

namespace {

void Identified(CmK7310Unit& unit, int product) {
  unit.Wanted = unit.Answered = unit.Identified = true;
  unit.BootVersion = 0x31;
  unit.VersionByte = 0x10;
  unit.ProductId = product;
}

void FlashRead(CmK7310Unit& unit, std::vector<uint8_t> flash) {
  unit.Wanted = unit.Answered = unit.Complete = true;
  unit.Flash = std::move(flash);
  unit.Length = static_cast<int32_t>(unit.Flash.size());
}

void AllAnswer(TFrDevice& view) {
  CmK7310Job& job = *view.K7310Job();
  for (int p = 0; p < K7310ProcessorCount; ++p) Identified(job.Units[p], p == 0 ? 0x414 : 0x440);
}

void ChooseFirmware(DeskTest& t) {
  t.WriteFile("fw.hex", HexText(0x08000000, Counting(0x20)));
  t.Dialogs.OpenNames.push_back(t.Path("fw.hex"));
}

void ChooseParameters(DeskTest& t) {
  t.WriteFile("par.txt", ParameterFile);
  t.Dialogs.OpenNames.push_back(t.Path("par.txt"));
}

void SaveBackup(DeskTest& t) { t.Dialogs.SaveNames.push_back(t.Path("backup.hex")); }

void MainOnly(TFrDevice& view, std::vector<uint8_t> flash) {
  CmK7310Job& job = *view.K7310Job();
  FlashRead(job.Units[0], std::move(flash));
  for (int p = 1; p < K7310ProcessorCount; ++p) FlashRead(job.Units[p], std::vector<uint8_t>(16, 0xFF));
}

}  // namespace

TEST_P(DeviceFindingTest, TheViewTheLogAndTheRecordSayWhatTheCheckFound) {
  const FindingCase& c = GetParam();
  ShowDeviceCheck(c.Operation);
  const std::string portBefore = Model().PortName();
  c.Files(*this);
  Check(c.Button);
  ASSERT_EQ(LookChannels, 1) << "the check's channel took the port";
  EXPECT_EQ(Script.Commands().back(), CmCommand::Start);
  // A transfer: View is hidden and the checks wait, Stop is open.
  Form->tmTransferWatchTimer();
  EXPECT_FALSE(Menus()["MIView"].Visible);
  EXPECT_FALSE(View()["bIdentify"].Enabled);
  EXPECT_TRUE(View()["bStop"].Enabled);
  Publish(RunStatusOf(CmPhase::Transferring, 0, 0, 16), 40);
  EXPECT_TRUE(Bar().Visible);

  c.Found(Device());
  EndRun(CmPhase::Done);
  if (c.Result) {
    EXPECT_EQ(Device().ResultText(), c.Result);
  }
  for (size_t col = 0; col < c.Row.size(); ++col)
    EXPECT_EQ(View().Cell("sgResults", static_cast<int>(col), 1), c.Row[col]) << "column " << col;

  // The port is back with the download channel; the operation and the
  // connection are as they were.
  EXPECT_EQ(Model().CurrentLook(), nullptr);
  EXPECT_EQ(LookChannels, 1);
  EXPECT_EQ(Model().SwDl.GetOperation(), c.Operation);
  EXPECT_EQ(Form->Config.Connection, 1);
  EXPECT_EQ(Model().PortName(), portBefore);
  Form->tmTransferWatchTimer();
  EXPECT_TRUE(Menus()["MIView"].Visible);
  EXPECT_TRUE(View()["bIdentify"].Enabled);
  EXPECT_FALSE(View()["bStop"].Enabled);

  const std::string log = ReadFile("LOG.TXT");
  EXPECT_NE(log.find(c.LogLine), std::string::npos) << log;
  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), 1u) << ReadFile("RUNS.JSONL");
  EXPECT_EQ(records[0]["operation"].toString().toStdString(), c.Operation_);
  EXPECT_EQ(records[0]["outcome"].toString().toStdString(), c.Outcome);
  EXPECT_EQ(records[0]["port"].toString(), "COM200");
}

INSTANTIATE_TEST_SUITE_P(
    Checks, DeviceFindingTest,
    ::testing::Values(
        FindingCase{"IdentifyK7310", OpSwDlK7310, "bIdentify", [](DeskTest&) {}, AllAnswer,
                    "Identify: 4 processors answer",
                    {"Main processor", "0x31", "0x0414", "0x10", "answers"},
                    "Run ended: Identify - K7310, no file, COM200: done, 4 processors, ", "identify k7310", "done"},
        // A processor that is silent ends the check as qmss ends it.
        FindingCase{"IdentifySilentMainProcessor", OpSwDlK7310, "bIdentify", [](DeskTest&) {},
                    [](TFrDevice& view) {
                      CmK7310Job& job = *view.K7310Job();
                      job.Units[0].Wanted = true;
                      job.Units[0].Silence = CmSilence::NoAnswer;
                      for (int p = 1; p < K7310ProcessorCount; ++p) job.Units[p].Wanted = job.Units[p].Skipped = true;
                    },
                    "Identify: the main processor did not answer: no answer",
                    {"Main processor", "", "", "", "no answer"},
                    "Run ended: Identify - K7310, no file, COM200: failed: the main processor did not answer: no "
                    "answer, 0 processors, ",
                    "identify k7310", "failed"},
        FindingCase{"IdentifyTrx5170l", OpSwDlTrx5170, "bIdentify", [](DeskTest&) {},
                    [](TFrDevice& view) { view.TrxIdentity()->Revision = {'T', 'R', 'X', ' ', '2', '.', '0', '1'}; },
                    "Identify: TRX5170L, revision TRX 2.01", {"TRX5170L", "TRX 2.01"},
                    "Run ended: Identify - TRX5170L, no file, COM200: done, 1 answer, ", "identify trx5170l", "done"},
        FindingCase{"BackUp", OpSwDlK7310, "bBackUp", SaveBackup,
                    [](TFrDevice& view) { MainOnly(view, {1, 2, 3, 4, 0xFF, 0xFF}); },
                    nullptr, {"Main processor", "4", "read"}, "Run ended: Read - K7310, ", "read k7310", "done"},
        // Read protection: nothing is written, as qmss read says.
        FindingCase{"BackUpReadProtected", OpSwDlK7310, "bBackUp", SaveBackup,
                    [](TFrDevice& view) {
                      CmK7310Job& job = *view.K7310Job();
                      job.Units[0].Wanted = job.Units[0].Answered = job.Units[0].Protected = true;
                    },
                    "Back up: the device refuses to be read (read protection): Main processor refused Read Memory",
                    {"Main processor", "", "refuses to be read (read protection)"},
                    "COM200: refused: the device refuses to be read (read protection)", "read k7310", "refused"},
        FindingCase{"VerifyEqual", OpSwDlK7310, "bVerify", ChooseFirmware,
                    [](TFrDevice& view) {
                      CmK7310Unit& unit = view.K7310Job()->Units[0];
                      unit.Wanted = unit.Answered = unit.Complete = true;
                    },
                    "Verify: equal", {"Main processor", "32", "equal"}, "Run ended: Verify - K7310, ", "verify k7310",
                    "equal"},
        FindingCase{"VerifyDiffers", OpSwDlK7310, "bVerify", ChooseFirmware,
                    [](TFrDevice& view) {
                      CmK7310Unit& unit = view.K7310Job()->Units[0];
                      unit.Wanted = unit.Answered = unit.Complete = true;
                      unit.FirstDifference = 0x10;
                      unit.Differences = 3;
                    },
                    "Verify: the device differs from the file",
                    {"Main processor", "32", "differs at 0x08000010 (device address 0x08000010), 3 bytes differ"},
                    ": differs: the device differs from the file", "verify k7310", "differs"},
        FindingCase{"CompareDiffers", OpSwDlK7310, "bCompare", ChooseParameters,
                    [](TFrDevice& view) {
                      *view.DeviceValues() = {{1, "2"}, {5, "30000"}, {8, "4"}};
                    },
                    "Compare: 1 of 3 parameters differs", {"1", "Scale type", "2", "2", ""},
                    "Run ended: Parameters compared with the device, ", "params diff", "differs"}),
    [](const ::testing::TestParamInfo<FindingCase>& p) { return std::string(p.param.Name); });

// Back up writes the total HEX file it proposed, in the working folder,
// named by the time; the view names it with its byte count.
TEST_F(DeviceCheckTest, BackUpProposesATimedNameInTheWorkingFolderAndWritesTheFile) {
  ShowDeviceCheck();
  Dialogs.SaveNames.push_back(std::nullopt);
  View().Click("bBackUp");
  ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
  const TFileDialogRequest& request = Dialogs.SaveRequests[0];
  EXPECT_EQ(request.FileName.rfind("BACKUP-", 0), 0u) << request.FileName;
  EXPECT_EQ(request.FileName.size(), std::string("BACKUP-20261214-093005.hex").size()) << request.FileName;
  EXPECT_EQ(std::filesystem::weakly_canonical(request.InitialDir), std::filesystem::weakly_canonical(Dir.Folder()));
  EXPECT_EQ(LookChannels, 0) << "cancelled: no run";

  Dialogs.SaveNames.push_back(Path("backup.hex"));
  Check("bBackUp");
  Publish(RunStatusOf(CmPhase::Transferring, 0, 0, 16), 40);
  MainOnly(Device(), {1, 2, 3, 4, 0xFF, 0xFF});
  EndRun(CmPhase::Done);
  const std::string written = ReadFile("backup.hex");
  EXPECT_NE(written.find(":0400000001020304"), std::string::npos) << written;
  EXPECT_EQ(Device().ResultText(),
            "Back up: wrote " + Path("backup.hex") + " (" + std::to_string(written.size()) + " bytes)");

  // Every block read and agreed, and then the device did not restart (its
  // final reboot went unanswered): the backup is right and is written; the
  // check has failed all the same and says what to do.
  Dialogs.SaveNames.push_back(Path("kept.hex"));
  Check("bBackUp");
  Publish(RunStatusOf(CmPhase::Transferring, 0, 0, 16), 40);
  MainOnly(Device(), {5, 6, 7, 8});
  EndRun(CmPhase::Failed);
  EXPECT_NE(ReadFile("kept.hex").find(":0400000005060708"), std::string::npos) << ReadFile("kept.hex");
  EXPECT_NE(Device().ResultText().find("every block was read and agreed, but the device was not restarted"),
            std::string::npos)
      << Device().ResultText();
  EXPECT_NE(Device().ResultText().find("switch the scale off and on"), std::string::npos) << Device().ResultText();
  EXPECT_NE(ReadFile("LOG.TXT").find("the backup " + Path("kept.hex") + " is complete"), std::string::npos)
      << ReadFile("LOG.TXT");
}

// Verify and Compare propose the file loaded last for their device.
TEST_F(DeviceCheckTest, VerifyAndCompareProposeTheFileLoadedLast) {
  ShowDeviceCheck();
  View().Click("bClose");
  ASSERT_TRUE(WaitForRestart());
  WriteFile("fw.hex", HexText(0x08000000, Counting(0x20)));
  OpenFile("fw.hex");
  Menus().Click("MIViewDevice");
  Dialogs.OpenNames.push_back(std::nullopt);
  View().Click("bVerify");
  ASSERT_EQ(Dialogs.OpenRequests.size(), 2u);
  EXPECT_EQ(Dialogs.OpenRequests[1].FileName, "fw.hex");
  EXPECT_EQ(std::filesystem::weakly_canonical(Dialogs.OpenRequests[1].InitialDir),
            std::filesystem::weakly_canonical(Dir.Folder()));
  Dialogs.OpenNames.push_back(std::nullopt);
  View().Click("bCompare");
  ASSERT_EQ(Dialogs.OpenRequests.size(), 3u);
  EXPECT_EQ(Dialogs.OpenRequests[2].FileName, "") << "no parameter file loaded yet";
  EXPECT_EQ(LookChannels, 0);
}

// A device that answers and then goes quiet: the check ends within the
// stall limit as failed, says where, and gives the port back; Stop ends a
// check as stopped.
TEST_F(DeviceCheckTest, AStallOrStopEndsTheCheckAndHandsThePortBack) {
  ShowDeviceCheck();
  Check("bIdentify");
  Publish(RunStatusOf(CmPhase::Connecting, 0), 20);
  Publish(RunStatusOf(CmPhase::Transferring, 0), 20);
  ASSERT_TRUE(RunUntil([&] { return Device().Running() == TFrDevice::TCheck::None; }, 120000));
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Model().SwDl.RunOutcome(), CmPhase::Failed);
  EXPECT_EQ(Device().ResultText().rfind("Identify: failed: the device stopped answering", 0), 0u)
      << Device().ResultText();
  EXPECT_EQ(Bar().Look, TBarLook::Failed);
  EXPECT_EQ(Model().CurrentLook(), nullptr);

  Check("bIdentify");
  EXPECT_EQ(LookChannels, 2);
  Publish(RunStatusOf(CmPhase::Connecting, 0), 20);
  View().Click("bStop");
  EXPECT_EQ(Script.Commands().back(), CmCommand::Stop);
  EndRun(CmPhase::Stopped);
  EXPECT_EQ(Device().ResultText(), "Identify: stopped");
  EXPECT_EQ(Bar().Look, TBarLook::Stopped);
  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["outcome"].toString(), "failed");
  EXPECT_EQ(records[1]["outcome"].toString(), "stopped");
}

// The restart that was to build the check's channel throws: the check is
// not run and says why, the port goes back to the download channel, and the
// next check runs.
TEST_F(DeviceCheckTest, ARestartThatThrowsEndsTheCheckBeforeItsRun) {
  ShowDeviceCheck();
  int throws = 1;
  Model().SetLookChannelFactory(
      [this, &throws](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
        if (throws-- > 0) throw std::runtime_error("no thread could be made for the port");
        return std::make_unique<TLookStandIn>(model, settings, Script, Bytes, LookChannels);
      });
  View().Click("bIdentify");
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(Device().Running(), TFrDevice::TCheck::None);
  EXPECT_EQ(Device().ResultText(),
            "Identify not run: the port could not be opened (no thread could be made for the port): check the port "
            "and try again");
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Model().CurrentLook(), nullptr);
  EXPECT_TRUE(Model().HasChannel());
  EXPECT_EQ(LookChannels, 0);

  Check("bIdentify");
  EXPECT_EQ(LookChannels, 1);
  Publish(RunStatusOf(CmPhase::Connecting, 0), 20);
  EndRun(CmPhase::Stopped);
  EXPECT_EQ(Device().ResultText(), "Identify: stopped");
}

// Close returns to the download view, as a click on the window's surface
// does; the menu item is there with its shortcut whatever TOOLMENU says.
TEST_F(DeviceCheckTest, CloseReturnsToTheDownloadView) {
  ShowDeviceCheck();
  EXPECT_TRUE(Menus()["MIViewDevice"].Checked);
  EXPECT_FALSE(Menus()["MIViewDevice"].Enabled);
  View().Click("bClose");
  ASSERT_TRUE(WaitForRestart());
  DownloadView();
  EXPECT_TRUE(Menus()["MIViewDevice"].Enabled);
  EXPECT_FALSE(Menus()["MIViewDevice"].Checked);
}
