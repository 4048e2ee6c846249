// Backup before download, on stand-in channels and the fake clock: with the
// setting on, a K7310 download first reads the processors its file writes
// into a BACKUP file in the working folder, then downloads; a backup that
// fails or is refused stops before any erase and asks whether to download
// anyway, No being the default. The setting is in Settings and in the INI
// file, written after the model's keys.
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
#include "desk/Frameserswdl.h"
#include "desk/Linetext.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desk/Runrecords.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/desksupport/Lookstandin.h"

namespace {

CmRunStatus ReadStatus(CmPhase phase, int part = CmRunStatus::NoPart) {
  CmRunStatus s;
  s.Phase = phase;
  s.Part = part;
  return s;
}

}  // namespace

class BackupFirstTest : public DeskTest {
 protected:
  // The K7310 download with fw.hex (main processor and display) loaded, the
  // setting as given.
  void StartDownloadView(bool backup, int baud = 115200) {
    Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\nBACKUP=" +
          std::string(backup ? "1" : "0") + "\r\n[Software Download - K7310]\r\nBAUDRATE=" + std::to_string(baud) +
          "\r\n");
    Model().SetLookChannelFactory([this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TLookStandIn>(model, settings, Script, Bytes, LookChannels);
    });
    WriteFile("fw.hex", HexText(0x08000000, Counting(0x20)) + HexText(0x08080000, Counting(0x10, 5)));
    OpenFile("fw.hex");
    Script.State = CmState::Ready;
  }
  void Publish(const CmRunStatus& status) {
    Script.RunStatus = status;
    Script.ChangeFlagged = true;
    ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
  }
  // Download clicked: the backup's channel is built and its run started.
  void ClickDownload() {
    AMomentLater();
    DownloadView().bDownloadClick();
    ASSERT_TRUE(WaitForRestart());
    ASSERT_EQ(LookChannels, 1);
    Publish(ReadStatus(CmPhase::Transferring, 0));
  }
  // The backup's run ends; the port goes back to the download channel.
  void EndBackup(CmPhase outcome) {
    Publish(ReadStatus(outcome));
    ASSERT_TRUE(WaitForRestart());
    Loop.ProcessPending(0);
  }
  // The download after the backup runs and completes; its line in the log
  // and its record, the last of each.
  void EndDownload(std::string& line, QJsonObject& record) {
    Publish(ReadStatus(CmPhase::Transferring, 0));
    Publish(ReadStatus(CmPhase::Done));
    const std::string log = ReadFile("LOG.TXT");
    const size_t at = log.rfind("Run ended: Software Download - K7310, ");
    ASSERT_NE(at, std::string::npos) << log;
    line = log.substr(at, log.find("\r\n", at) - at);
    const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
    ASSERT_FALSE(records.empty());
    record = records.back();
    EXPECT_EQ(record["operation"].toString(), "download k7310");
  }
  int StartsSince(size_t from) {
    const std::vector<int> commands = Script.Commands();
    int starts = 0;
    for (size_t i = from; i < commands.size(); ++i) starts += commands[i] == CmCommand::Start;
    return starts;
  }

  std::atomic<uint64_t> Bytes{0};
  int LookChannels = 0;
};

TEST_F(BackupFirstTest, TheProcessorsTheFileWritesAreReadIntoABackupFileThenTheDownloadStarts) {
  StartDownloadView(true);
  ClickDownload();
  CmK7310Job& job = *DownloadView().BackupJob();
  EXPECT_TRUE(job.Wanted[0]);
  EXPECT_TRUE(job.Wanted[1]);
  EXPECT_FALSE(job.Wanted[2]) << "the file writes nothing there";
  EXPECT_FALSE(job.Wanted[3]);
  const std::filesystem::path backup = DownloadView().BackupFile();
  EXPECT_EQ(std::filesystem::weakly_canonical(backup.parent_path()), std::filesystem::weakly_canonical(Dir.Folder()));
  EXPECT_EQ(backup.filename().string().rfind("BACKUP-", 0), 0u) << backup;

  for (int p : {0, 1}) {
    job.Units[p].Wanted = job.Units[p].Answered = job.Units[p].Complete = true;
    job.Units[p].Flash = {static_cast<uint8_t>(0x10 + p), 0x22, 0xFF};
  }
  const size_t before = Script.Commands().size();
  EndBackup(CmPhase::Done);
  EXPECT_EQ(StartsSince(before), 1) << "the download started on the download channel";
  EXPECT_EQ(Model().CurrentLook(), nullptr);
  EXPECT_EQ(LookChannels, 1);
  EXPECT_TRUE(Dialogs.Messages.empty()) << ::testing::PrintToString(Dialogs.Texts());
  EXPECT_NE(ReadFile(backup.string()).find(":02000000102"), std::string::npos) << ReadFile(backup.string());
  const std::string log = ReadFile("LOG.TXT");
  EXPECT_NE(log.find("Run ended: Read - K7310, " + backup.string() + ", COM200: done"), std::string::npos) << log;
  std::istringstream records(ReadFile("RUNS.JSONL"));
  std::string first;
  std::getline(records, first);
  const QJsonObject record = QJsonDocument::fromJson(QByteArray::fromStdString(first)).object();
  EXPECT_EQ(record["operation"].toString(), "read k7310");
  EXPECT_EQ(record["file"].toString().toStdString(), backup.string());
  EXPECT_FALSE(record.contains("backup")) << first;

  // The download's own line and record name the backup it was made after,
  // the line last, the record in a key of its own after the others.
  std::string line;
  QJsonObject download;
  EndDownload(line, download);
  EXPECT_NE(line.find(Path("fw.hex") + ", COM200: verified"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(", backup " + backup.string())) << line;
  EXPECT_EQ(download["outcome"].toString(), "verified");
  EXPECT_EQ(download["backup"].toString().toStdString(), backup.string());
  EXPECT_EQ(download.keys().size(), 12);
  EXPECT_EQ(JsonLines(ReadFile("RUNS.JSONL")).size(), 2u);
}

// A backup refused or failed: nothing has been erased; the question, No
// being the default, decides whether the download goes on.
struct RefusalCase {
  const char* Name;
  std::function<void(CmK7310Job&)> Found;
  CmPhase Outcome;
  const char* Question;
  TMsgButton Answer;
  int Downloads;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }

class BackupRefusalTest : public BackupFirstTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BackupRefusalTest, TheQuestionDecidesWhetherTheDownloadGoesOn) {
  const RefusalCase& c = GetParam();
  StartDownloadView(true);
  ClickDownload();
  c.Found(*DownloadView().BackupJob());
  const size_t before = Script.Commands().size();
  Dialogs.Answers.push_back(c.Answer);
  EndBackup(c.Outcome);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, c.Question);
  EXPECT_EQ(Dialogs.Messages[0].DefaultButton, mbNo);
  EXPECT_EQ(Dialogs.Messages[0].Buttons, mbYes | mbNo);
  EXPECT_EQ(StartsSince(before), c.Downloads);
  EXPECT_FALSE(std::filesystem::exists(DownloadView().BackupFile()));
  EXPECT_EQ(DownloadView().BackupStep(), TFrSerSwDl::TBackupStep::None);
  if (c.Downloads == 0) return;
  // Downloaded anyway: no backup was written, none is named.
  std::string line;
  QJsonObject download;
  EndDownload(line, download);
  EXPECT_EQ(line.find(", backup "), std::string::npos) << line;
  EXPECT_FALSE(download.contains("backup"));
}

INSTANTIATE_TEST_SUITE_P(
    Backups, BackupRefusalTest,
    ::testing::Values(
        RefusalCase{"ReadProtectionNo",
                    [](CmK7310Job& job) { job.Units[0].Wanted = job.Units[0].Answered = job.Units[0].Protected = true; },
                    CmPhase::Done,
                    "The backup failed: the device refuses to be read (read protection): Main processor refused Read "
                    "Memory. Download anyway?",
                    mbNo, 0},
        RefusalCase{"ReadProtectionYes",
                    [](CmK7310Job& job) { job.Units[0].Wanted = job.Units[0].Answered = job.Units[0].Protected = true; },
                    CmPhase::Done,
                    "The backup failed: the device refuses to be read (read protection): Main processor refused Read "
                    "Memory. Download anyway?",
                    mbYes, 1},
        RefusalCase{"DisplaySilent",
                    [](CmK7310Job& job) {
                      job.Units[0].Wanted = job.Units[0].Answered = job.Units[0].Complete = true;
                      job.Units[0].Flash = {1, 2};
                      job.Units[1].Wanted = true;
                      job.Units[1].Silence = CmSilence::NoAnswer;
                    },
                    CmPhase::Done, "The backup failed: Display: no answer; nothing written. Download anyway?", mbNo,
                    0},
        RefusalCase{"PortFailed", [](CmK7310Job&) {}, CmPhase::Failed,
                    "The backup failed: the port failed. Download anyway?", mbNo, 0}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.Name); });

// Abort during the backup: no question, no download.
TEST_F(BackupFirstTest, AbortDuringTheBackupEndsItWithoutADownload) {
  StartDownloadView(true);
  ClickDownload();
  const size_t before = Script.Commands().size();
  EndBackup(CmPhase::Stopped);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(StartsSince(before), 0);
}

// Off (the default): the download starts at once; on, the estimate counts
// the backup.
TEST_F(BackupFirstTest, OffTheDownloadStartsAtOnceAndOnTheEstimateCountsTheBackup) {
  StartDownloadView(false, 1200);
  const std::string without = DownloadView().Bar().Text;
  AMomentLater();
  DownloadView().bDownloadClick();
  EXPECT_EQ(LookChannels, 0);
  EXPECT_EQ(Script.Commands().back(), CmCommand::Start);
  Destroy();
  StartDownloadView(true, 1200);
  const std::string with = DownloadView().Bar().Text;
  // The display's and the main processor's whole flash, read twice at 1200
  // baud: hours, where the small file alone takes less than the long-run mark.
  EXPECT_EQ(without, "");
  EXPECT_EQ(with.rfind("At 1200 baud this download takes about ", 0), 0u) << with;
  EXPECT_NE(with.find(" h"), std::string::npos) << with;
}

// The setting: in Settings, and in the INI file after the model's keys, so
// that a fresh file keeps the order of the others.
TEST_F(BackupFirstTest, SettingsSetsItAndTheIniKeepsItAfterTheModelsKeys) {
  Start();
  EXPECT_FALSE(Form->BackupBeforeDownload);
  Side.InDialog = [](TRecordingSide& dialog) {
    EXPECT_EQ(dialog["cbBackup"].ItemIndex, 0);
    dialog.Choose("cbBackup", 1);
    dialog.Click("BOk");
  };
  Menus().Click("MIViewSettings");
  EXPECT_TRUE(Form->BackupBeforeDownload);
  Destroy();
  const std::string ini = ReadFile("QMScaleService.INI");
  const size_t backup = ini.find("BACKUP=1");
  ASSERT_NE(backup, std::string::npos) << ini;
  EXPECT_LT(ini.find("TOOLMENU="), backup) << ini;
  EXPECT_GT(ini.find("[Software Download - K7310]"), backup) << "in [CONFIG]\n" << ini;
}

// The restart the backup waits for throws: the port going to the backup's
// channel, or back to the download's after it. The download ends as failed
// with a cause that says what to do, nothing is erased, and the view builds
// the download's channel again and works at once.
struct RestartFailureCase {
  const char* Name;
  bool AfterBackup;
  const char* Cause;
};

void PrintTo(const RestartFailureCase& c, std::ostream* out) { *out << c.Name; }

class BackupRestartFailureTest : public BackupFirstTest, public ::testing::WithParamInterface<RestartFailureCase> {
 protected:
  // A factory whose next build throws, once.
  template <class Build>
  TChannelFactory ThrowingOnce(Build build) {
    return [this, build](TModel& model, const CmConfig& config, PortSettings* settings) -> std::unique_ptr<CmBase> {
      if (Throws > 0) {
        --Throws;
        throw std::runtime_error("no thread could be made for the port\r\nsecond line");
      }
      return build(model, config, settings);
    };
  }
  int Throws = 1;
};

TEST_P(BackupRestartFailureTest, TheDownloadFailsWithItsCauseAndTheViewWorksAgain) {
  const RestartFailureCase& c = GetParam();
  StartDownloadView(true);
  std::string backup;
  const size_t before = Script.Commands().size();
  if (c.AfterBackup) {
    ClickDownload();
    CmK7310Job& job = *DownloadView().BackupJob();
    for (int p : {0, 1}) {
      job.Units[p].Wanted = job.Units[p].Answered = job.Units[p].Complete = true;
      job.Units[p].Flash = {0x10, 0x22};
    }
    backup = DownloadView().BackupFile();
    Model().SetChannelFactory(ThrowingOnce([this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TRecordingChannel>(model, settings, Script);
    }));
    EndBackup(CmPhase::Done);
    EXPECT_TRUE(std::filesystem::exists(backup));
  } else {
    Model().SetLookChannelFactory(ThrowingOnce([this](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TLookStandIn>(model, settings, Script, Bytes, LookChannels);
    }));
    AMomentLater();
    DownloadView().bDownloadClick();
    ASSERT_TRUE(WaitForRestart());
    EXPECT_EQ(LookChannels, 0);
  }
  EXPECT_EQ(Throws, 0);
  ASSERT_EQ(Dialogs.Messages.size(), 1u) << ::testing::PrintToString(Dialogs.Texts());
  EXPECT_EQ(Dialogs.Messages[0].Text.rfind("no thread could be made for the port", 0), 0u);
  EXPECT_EQ(StartsSince(before), c.AfterBackup ? 1 : 0) << "no download started (the backup's start only)";
  EXPECT_EQ(DownloadView().BackupStep(), TFrSerSwDl::TBackupStep::None);
  EXPECT_EQ(Model().CurrentLook(), nullptr);
  EXPECT_EQ(Model().SwDl.RunOutcome(), CmPhase::Failed);
  EXPECT_EQ(Model().SwDl.RunCause(), c.Cause);
  EXPECT_EQ(DownloadView().Bar().Text, std::string("Failed: ") + c.Cause);

  // One line and one record of the download, failed with the cause.
  const std::string log = ReadFile("LOG.TXT");
  const size_t line = log.find("Run ended: Software Download - K7310, ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_EQ(log.find("Run ended: Software Download - K7310, ", line + 1), std::string::npos) << log;
  EXPECT_NE(log.find(", COM200: failed: " + std::string(c.Cause) + ", 0 bytes, ", line), std::string::npos) << log;
  const std::vector<QJsonObject> records = JsonLines(ReadFile("RUNS.JSONL"));
  ASSERT_EQ(records.size(), c.AfterBackup ? 2u : 1u);
  const QJsonObject& download = records.back();
  EXPECT_EQ(download["operation"].toString(), "download k7310");
  EXPECT_EQ(download["outcome"].toString(), "failed");
  EXPECT_EQ(download["port"].toString(), "COM200");
  EXPECT_EQ(download["cause"].toString().toStdString(), c.Cause);
  EXPECT_EQ(download["backup"].toString().toStdString(), backup) << "named when it was written";

  // The download's channel is there again: the next Download backs up.
  ASSERT_TRUE(Model().HasChannel());
  EXPECT_EQ(DownloadView().DownloadMode(), TFrSerSwDl::TDownloadMode::Start);
  AMomentLater();
  DownloadView().bDownloadClick();
  ASSERT_TRUE(WaitForRestart());
  EXPECT_EQ(DownloadView().BackupStep(), TFrSerSwDl::TBackupStep::Reading);
  EXPECT_NE(Model().CurrentLook(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Backups, BackupRestartFailureTest,
    ::testing::Values(RestartFailureCase{"BeforeTheBackup", false,
                                         "the port could not be opened for the backup (no thread could be made for "
                                         "the port): nothing was erased; check the port and start the download again"},
                      RestartFailureCase{"AfterTheBackup", true,
                                         "the port could not be opened again after the backup (no thread could be "
                                         "made for the port): nothing was erased; check the port and start the "
                                         "download again"}),
    [](const ::testing::TestParamInfo<RestartFailureCase>& p) { return std::string(p.param.Name); });
