// Every run leaves one line in the log when it ends, whatever ended it: the
// window closed in the middle of it, the user's Stop of a reception.
#include "files/Logfile.h"
#include "core/Model.h"
#include "tests/gui/Guifixture.h"
#include "tests/desksupport/Hexsamples.h"
#include "tests/support/Eventloop.h"
#include "desk/Frameserswdl.h"

namespace {

// Counts occurrences, overlapping ones too, since each search starts one character after the last
// hit; a text without the part gives 0.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(GuiTest, ClosingTheWindowInTheMiddleOfARunLogsItsEndBeforeTheStopBanner) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  TQtFormView& w = Widgets(DownloadView());
  WriteFile("fw.hex", HexText(0x08000000, Counting(0x400)));
  Dialogs.OpenNames.push_back(Path("fw.hex"));
  w.Button("bOpen")->click();
  w.Button("bDownload")->click();
  // A quarter of the run is done: 0x100 of 0x400 units, which the log reports as 256 bytes.
  Script.RunStatus.Phase = CmPhase::Transferring;
  Script.RunStatus.Part = 0;
  Script.RunStatus.DoneUnits = 0x100;
  Script.RunStatus.TotalUnits = 0x400;
  Script.ChangeFlagged = true;
  // Waits until the fixture has handed the status over and the view shows the progress bar, so the
  // run is underway when the window closes.
  ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged && w.Bar("pbProgress")->isVisible(); }));

  Dialogs.Answers.push_back(mbYes);  // "Close communication?"
  Main->close();
  ASSERT_TRUE(RunUntil([&] { return ClosedSignals == 1; }));
  DestroyMain();

  const std::string log = ReadFile("LOG.TXT");
  EXPECT_EQ(Count(log, "Run ended: "), 1u) << log;
  const size_t end = log.find("Run ended: Software Download - K7310, ");
  ASSERT_NE(end, std::string::npos) << log;
  // The first ", COM200: " after the run line must be the one followed by "stopped, 256 bytes", so
  // that outcome belongs to this run.
  EXPECT_EQ(log.find(", COM200: stopped, 256 bytes, ", end), log.find(", COM200: ", end)) << log;
  // The run's line is written before the stop banner.
  EXPECT_LT(end, log.find(TLogFile::StopBannerLine())) << log;
}

TEST_F(GuiTest, AReceptionCountsTheLinesItReceived) {
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - TEST\r\n");
  TQtFormView& w = Widgets(DownloadView());
  w.Button("bDownload")->click();
  ASSERT_EQ(w.Button("bDownload")->text(), "Stop");
  // The channel counts its lines; it knows no total.
  Script.RunStatus.Phase = CmPhase::Transferring;
  Script.RunStatus.DoneUnits = 2;
  Script.ChangeFlagged = true;
  ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged; }));
  w.Button("bDownload")->click();
  // The reset clears the earlier fields, so only Done and 3 units remain; the log takes its count
  // of 3 from this last status, not the 2 from before the Stop.
  Script.RunStatus = CmRunStatus{};
  Script.RunStatus.Phase = CmPhase::Done;
  Script.RunStatus.DoneUnits = 3;
  Script.ChangeFlagged = true;
  // Waits for the log line as well, since the run ends on the handed-over Done status, not on the
  // click.
  ASSERT_TRUE(RunUntil([&] { return !Script.ChangeFlagged && ReadFile("LOG.TXT").find("Run ended: ") != std::string::npos; }));

  const std::string log = ReadFile("LOG.TXT");
  EXPECT_EQ(Count(log, "Run ended: "), 1u) << log;
  EXPECT_NE(log.find("Run ended: Parameters from device to PC - TEST, no file, COM200: done, 3 lines, "),
            std::string::npos)
      << log;
}
