// The desktop app's hold on its runs, on the fake clock: the first connect's
// wait in the bar, the give-up after 60 s, a device silent in the middle of a
// run, the run's line in the log and its record in RUNS.JSONL, and one bar
// over the whole run, its waits included.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Operations.h"
#include "core/Crc32.h"
#include "core/Imagechecksum.h"
#include "core/Sha256.h"
#include "desk/Frameserswdl.h"
#include "desk/Progresstext.h"
#include "desk/Runwatch.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desk/Runrecords.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

const char* const RunOperationNames[] = {"None",
                                      "Software Download - K7310",
                                      "Software Download - TRX5170L",
                                      "Parameters from PC to device",
                                      "Parameters from device to PC - TEST",
                                      "Parameters from device to PC - DOWNLOAD"};

// The stand-in channel with a line: the bytes the test says came from the
// device.
class TTalkingChannel : public TRecordingChannel {
 public:
  TTalkingChannel(TModel& model, PortSettings* settings, TChannelScript& script, std::atomic<uint64_t>& bytes)
      : TRecordingChannel(model, settings, script), Bytes(bytes) {}
  uint64_t BytesReceived() const override { return Bytes; }

 private:
  std::atomic<uint64_t>& Bytes;
};

}  // namespace

class RunWatchTest : public DeskTest {
 protected:
  // The view of operation with its file loaded (K7310: main 0x400 bytes and
  // display 0x200), on a channel that counts the device's bytes, at 115200
  // baud (a stall limit of 10 s).
  void StartOperation(int operation) {
    Start(std::string("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=") + RunOperationNames[operation] + "\r\n[" +
          RunOperationNames[operation] + "]\r\nBAUDRATE=115200\r\n");
    Model().SetChannelFactory([this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TTalkingChannel>(model, settings, Script, Bytes);
    });
    Form->RestartPending = true;
    Model().StopCommunication();
    ASSERT_TRUE(WaitForRestart());
    if (operation == OpSwDlK7310)
      WriteFile("fw.hex", HexText(0x08000000, Counting(0x400)) + HexText(0x08080000, Counting(0x200)));
    else if (operation == OpSwDlTrx5170)
      WriteFile("fw.hex", HexText(0x000E0000, Counting(0x400)));
    else if (operation == OpParDl)
      WriteFile("fw.hex", "Par.1: Scale type :2\r\nPar.5: Capacity :60000\r\nPar.8: Filter :4\r\n");
    if (operation != OpParUlDownload) OpenFile("fw.hex");
  }
  // The channel publishes status, and the model has taken it; then bytes
  // more come from the device (a look of the supervisor sees them with the
  // status).
  void Publish(const CmRunStatus& status, uint64_t bytes = 0) {
    Script.RunStatus = status;
    Script.ChangeFlagged = true;
    ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
    Bytes += bytes;
  }
  // Fake time passes until the run is seconds old (or has ended); the
  // supervisor has looked at it then.
  void RunAged(double seconds) {
    ASSERT_TRUE(RunUntil([&] { return !Watch().InRun() || Watch().Seconds() >= seconds; },
                         static_cast<int>(seconds * 1000) + 20000));
    Loop.ProcessPending(0);
  }
  // Until the run has ended as the model saw it (within two minutes of fake
  // time, past every limit the supervisor holds a run to).
  bool RunEnded() {
    return RunUntil([&] { return Model().SwDl.RunOutcome() != CmPhase::Idle && !Watch().InRun(); }, 120000);
  }
  const TRunSupervisor& Watch() { return Form->RunWatch()->Supervisor(); }
  const TBarState& Bar() { return View()["pbProgress"].Bar; }

  std::atomic<uint64_t> Bytes{0};
};

// A silent scale: the bar says how long the run has waited for it, and the
// run is given up after 60 s; the view is ready again, the log and the record
// say why. The same for each operation that talks to a scale.
struct SilentCase {
  const char* Name;
  int Operation;
  CmRunStatus First;      // what the channel publishes while it waits
  const char* Waiting;    // the bar at 0:35
  const char* Failed;     // the bar once given up
};

void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.Name; }

class SilentScaleTest : public RunWatchTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentScaleTest, TheBarCountsTheWaitAndTheRunIsGivenUpAfterAMinute) {
  const SilentCase& c = GetParam();
  StartOperation(c.Operation);
  DownloadView().bDownloadClick();
  Publish(c.First);
  ASSERT_TRUE(Watch().InRun());
  RunAged(35);
  EXPECT_TRUE(Bar().Visible);
  EXPECT_EQ(Bar().Maximum, WholeRunBarRange);
  EXPECT_EQ(Bar().Value, 0);
  EXPECT_EQ(Bar().Text, c.Waiting);
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2})) << "loaded and started, nothing stopped yet";

  ASSERT_TRUE(RunEnded());
  EXPECT_NEAR(Watch().Seconds(), 60, 0.3);
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2, 1})) << "stopped as Abort stops it";
  EXPECT_EQ(Model().SwDl.RunOutcome(), CmPhase::Failed);
  EXPECT_TRUE(Bar().Visible);
  EXPECT_EQ(Bar().Look, TBarLook::Failed);
  EXPECT_EQ(Bar().Text, c.Failed);
  // Ready again: the button starts a run, the choices are open.
  EXPECT_EQ(DownloadView().DownloadCaption(), c.Operation == OpParDl ? "Transfer to device" : "Download");
  EXPECT_TRUE(View()["cbOperation"].Enabled);

  const std::string cause = c.Failed + std::string("Failed: ").size();
  EXPECT_NE(ReadFile("LOG.TXT").find(std::string("Run ended: ") + RunOperationNames[c.Operation] + ", " + Path("fw.hex") +
                                     ", COM200: failed: " + cause + ", 0 "),
            std::string::npos)
      << ReadFile("LOG.TXT");
  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), 1u) << ReadFile("RUNS.JSONL");
  EXPECT_EQ(records[0]["outcome"].toString(), "failed");
  EXPECT_EQ(records[0]["cause"].toString().toStdString(), cause);
  EXPECT_EQ(records[0]["port"].toString(), "COM200");
  EXPECT_EQ(records[0]["bytes"].toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SilentScaleTest,
    ::testing::Values(
        SilentCase{"K7310", OpSwDlK7310, RunStatusOf(CmPhase::Connecting, 0),
                   "Connecting: waiting for the scale's boot loader (0:35): power the scale and check the cable",
                   "Failed: no answer from the scale's boot loader within 1 min: power the scale and check the cable"},
        SilentCase{"Trx5170l", OpSwDlTrx5170, RunStatusOf(CmPhase::Connecting),
                   "Connecting: waiting for the scale's boot loader (0:35): power the scale and check the cable",
                   "Failed: no answer from the scale's boot loader within 1 min: power the scale and check the cable"},
        // The parameter download has no connect of its own: it counts its
        // parameters from the start, and says how long the scale is silent.
        SilentCase{"ParameterDownload", OpParDl, RunStatusOf(CmPhase::Transferring, CmRunStatus::NoPart, 0, 3),
                   "0 of 3 parameters \xB7 no answer for 0:35",
                   "Failed: no answer from the scale within 1 min: power the scale and check the cable"}),
    [](const ::testing::TestParamInfo<SilentCase>& p) { return std::string(p.param.Name); });

// A device that answers, then goes quiet in the middle of the display: the
// bar says for how long, and within the stall limit the run ends as failed,
// saying where it stopped and what that left in the device.
TEST_F(RunWatchTest, ADeviceSilentInTheMiddleEndsTheRunWithinTheStallLimit) {
  StartOperation(OpSwDlK7310);
  DownloadView().bDownloadClick();
  Publish(RunStatusOf(CmPhase::Connecting, 0));
  Publish(RunStatusOf(CmPhase::Transferring, 0, 0x200, 0x400), 600);
  Publish(RunStatusOf(CmPhase::Verifying, 0, 0x400, 0x400), 1500);
  Publish(RunStatusOf(CmPhase::Connecting, 1), 20);
  // 28 % of the display, then nothing more from the device.
  Publish(RunStatusOf(CmPhase::Transferring, 1, 144, 0x200), 300);
  const double lastHeard = Watch().Seconds() + TRunSupervisor::WatchMs / 1000.0;
  RunAged(lastHeard + 5);
  EXPECT_EQ(Bar().Look, TBarLook::Running);
  EXPECT_EQ(Bar().Text.rfind("Display: writing 28% \xB7 whole run 72% \xB7 no answer for 0:0", 0), 0u) << Bar().Text;

  ASSERT_TRUE(RunEnded());
  EXPECT_LE(Watch().Seconds(), lastHeard + 10 + 0.3) << "within the stall limit (10 s at 115200 baud)";
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(Bar().Look, TBarLook::Failed);
  EXPECT_EQ(Bar().Text,
            "Failed: the device stopped answering at Display 28%: check the cable and the power; the device holds an "
            "incomplete firmware");
  EXPECT_EQ(DownloadView().DownloadCaption(), "Download");
  const std::string log = ReadFile("LOG.TXT");
  EXPECT_NE(log.find(", COM200: failed: the device stopped answering at Display 28%: check the cable and the power, "
                     "1168 bytes, "),
            std::string::npos)
      << log;
  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["outcome"].toString(), "failed");
  EXPECT_EQ(records[0]["bytes"].toInt(), 1168);
}

// The bar's range is the whole run: it fills once, stays through the connect
// of the next part, and the part and phase are in its text.
TEST_F(RunWatchTest, OneBarOverTheWholeRunWithAConnectInTheMiddle) {
  StartOperation(OpSwDlK7310);
  DownloadView().bDownloadClick();
  // Before the channel's first status the run is connecting already.
  EXPECT_TRUE(Bar().Visible);
  EXPECT_EQ(Bar().Text.rfind("Connecting: waiting for the scale's boot loader (0:00)", 0), 0u) << Bar().Text;
  struct Step {
    CmRunStatus Status;
    int Value;           // thousandths of the whole run: main 3 * 0x400, display 3 * 0x200
    const char* Starts;  // the text
  };
  const Step steps[] = {
      {RunStatusOf(CmPhase::Connecting, 0), 0, "Main processor: connecting \xB7 whole run 0%"},
      {RunStatusOf(CmPhase::Transferring, 0, 0x100, 0x400), 111, "Main processor: writing 25% \xB7 whole run 11%"},
      {RunStatusOf(CmPhase::Verifying, 0, 0x200, 0x400), 555, "Main processor: verifying 50% \xB7 whole run 55%"},
      {RunStatusOf(CmPhase::Finishing), 666, "Starting the firmware \xB7 whole run 66%"},
      {RunStatusOf(CmPhase::Connecting, 1), 666, "Display: connecting \xB7 whole run 66%"},
      {RunStatusOf(CmPhase::Transferring, 1, 0x80, 0x200), 722, "Display: writing 25% \xB7 whole run 72%"},
      {RunStatusOf(CmPhase::Finishing), 1000, "Starting the firmware \xB7 whole run 100%"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Starts);
    Publish(s.Status, 50);
    // The supervisor has looked: the device has answered.
    RunAged(Watch().Seconds() + 0.3);
    EXPECT_TRUE(Bar().Visible);
    EXPECT_EQ(Bar().Look, TBarLook::Running);
    EXPECT_EQ(Bar().Minimum, 0);
    EXPECT_EQ(Bar().Maximum, WholeRunBarRange);
    EXPECT_EQ(Bar().Value, s.Value);
    EXPECT_EQ(Bar().Text.rfind(s.Starts, 0), 0u) << Bar().Text;
  }
  Script.State = 1;
  Publish(RunStatusOf(CmPhase::Done));
  EXPECT_EQ(Bar().Value, WholeRunBarRange);
  EXPECT_EQ(Bar().Text, "Done: verified");

  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["operation"].toString(), "download k7310");
  EXPECT_EQ(records[0]["file"].toString().toStdString(), Path("fw.hex"));
  EXPECT_EQ(records[0]["sha256"].toString().toStdString(), Sha256Hex(ReadFile("fw.hex")));
  // The image's: each processor's bytes without their erased end (the
  // counting bytes end in 0xFF in both parts), one after the other.
  std::string image;
  for (int b : Counting(0x3FF)) image += static_cast<char>(b);
  for (int b : Counting(0x1FF)) image += static_cast<char>(b);
  EXPECT_EQ(records[0]["image_sha256"].toString().toStdString(), Sha256Hex(image));
  EXPECT_NE(ReadFile("LOG.TXT").find("verified, 1536 bytes, "), std::string::npos);
  EXPECT_NE(ReadFile("LOG.TXT").find(" s, image CRC-32 " + Crc32Text(Crc32(image.data(), image.size())) +
                                     ", SHA-256 " + Sha256Hex(image) + "\r\n"),
            std::string::npos)
      << ReadFile("LOG.TXT");
  EXPECT_EQ(records[0]["outcome"].toString(), "verified");
  EXPECT_EQ(records[0]["bytes"].toInt(), 0x600);
  EXPECT_EQ(records[0]["cause"].toString(), "");
  EXPECT_FALSE(records[0]["station"].toString().isEmpty());
}

// The parameter upload receives until the user stops it, however long the
// device is silent.
TEST_F(RunWatchTest, TheParameterUploadKeepsNoLimit) {
  StartOperation(OpParUlDownload);
  DownloadView().bDownloadClick();
  Publish(RunStatusOf(CmPhase::Transferring));
  RunAged(180);
  EXPECT_TRUE(Watch().InRun());
  EXPECT_EQ(Script.Commands(), (std::vector<int>{1})) << "receiving, nothing stopped";
  EXPECT_EQ(Model().SwDl.RunOutcome(), CmPhase::Idle);
}

// A cause the channel publishes for a run it failed by its own rule is what
// the bar says.
TEST_F(RunWatchTest, TheBarSaysTheCauseAChannelGaveForItsFailure) {
  StartOperation(OpSwDlK7310);
  DownloadView().bDownloadClick();
  Publish(RunStatusOf(CmPhase::Connecting, 0));
  Publish(RunStatusOf(CmPhase::Transferring, 0, 0x400, 0x400), 100);
  CmRunStatus failed = RunStatusOf(CmPhase::Failed);
  failed.LastFailure = "RdMemLen: No Ack: 1f";
  failed.Cause = "Route to Display did not hold: the main processor answered";
  Script.State = 1;
  Publish(failed);
  EXPECT_EQ(Bar().Text,
            "Failed: Route to Display did not hold: the main processor answered; the device holds an incomplete "
            "firmware");
  EXPECT_NE(ReadFile("LOG.TXT").find(": failed: Route to Display did not hold: the main processor answered, "),
            std::string::npos);
}

// Where a run given up on a silent device had got to, and the figures of the
// waits, in the words the bar and the log use.
TEST(RunWatchTexts, CausesNameWhereTheRunWasAndTheWaitsReadAsAClock) {
  struct Case {
    uint8_t Operation;
    CmRunStatus Where;
    const char* At;
  };
  const Case cases[] = {
      {OpSwDlK7310, RunStatusOf(CmPhase::Transferring, 1, 144, 0x200), "Display 28%"},
      {OpSwDlK7310, RunStatusOf(CmPhase::Verifying, 2, 0x100, 0x400), "Loadcell communication (verifying 25%)"},
      {OpSwDlK7310, RunStatusOf(CmPhase::Connecting, 3), "the connect of Ethernet"},
      {OpSwDlK7310, RunStatusOf(CmPhase::Finishing), "the start of the firmware"},
      {OpSwDlTrx5170, RunStatusOf(CmPhase::Transferring, CmRunStatus::NoPart, 610, 1000), "61% of the image"},
      {OpSwDlTrx5170, RunStatusOf(CmPhase::Connecting), "the connect"},
      {OpParDl, RunStatusOf(CmPhase::Transferring, CmRunStatus::NoPart, 3, 12), "parameter 4 of 12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StallCause(c.Operation, c.Where),
              std::string("the device stopped answering at ") + c.At + ": check the cable and the power");
  EXPECT_EQ(NoAnswerCause(OpParDl, 60), "no answer from the scale within 1 min: power the scale and check the cable");
  EXPECT_EQ(RunTimeCause(6000), "no end of the run within 1 h 40 min: check the cable and the line's rate");
  EXPECT_EQ(DurationText(45), "45 s");
  EXPECT_EQ(WaitClockText(35.9), "0:35");
  EXPECT_EQ(WaitClockText(754), "12:34");
  EXPECT_EQ(WaitClockText(3723), "1:02:03");
}
