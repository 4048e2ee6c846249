// What a parameter run leaves in the view: a value the frame cuts marks its
// row at the end, the bar of a download done says how many values read back
// other than the file's, and a reception that got no line says so.
#include <string>
#include <vector>

#include "comm/Channelcodes.h"
#include "core/Model.h"
#include "desk/Frameserswdl.h"
#include "tests/desk/Deskfixture.h"

namespace {

CmRunStatus Phase(CmPhase phase) {
  CmRunStatus status;
  status.Phase = phase;
  return status;
}

}  // namespace

class ParameterResultTest : public DeskTest {
 protected:
  // The device's answer for one parameter: the values before and after.
  void Result(const std::string& number, const std::string& before, const std::string& after) {
    TModelSwDl& swdl = Model().SwDl;
    swdl.AppendParNumber(number);
    swdl.AppendPreviousValue(before);
    swdl.AppendNewValue(after);
    swdl.ParameterTableChanged = true;
    Form->ViewStateChanged();
  }
  // The run completes, as the channel publishes it (a reception has been
  // stopped already).
  void Completed() {
    if (Model().SwDl.OperationKind() == KindParameterDownload) Script.State = CmState::Ready;
    CmRunStatus done = Phase(CmPhase::Done);
    done.CompletedRuns = 1;
    Publish(done);
    Form->ViewStateChanged();
  }
  // Through the channel as well: its next status hand-over (late on a loaded
  // machine) then carries the same status instead of an older one.
  void Publish(const CmRunStatus& status) {
    Script.RunStatus = status;
    Model().SwDl.SetRunStatus(status);
  }
  const TGridCells& Grid() { return DownloadView().Grid(); }
  const TBarState& Bar() { return View()["pbProgress"].Bar; }
};

TEST_F(ParameterResultTest, ACutValueMarksItsRowAndTheBarCountsTheValuesThatDiffer) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  WriteFile("par.txt", "Par.1: Capacity :123456789\r\nPar.2: Division :5\r\nPar.3: Filter :4\r\n");
  Dialogs.Answers.push_back(mbYes);  // loaded anyway
  OpenFile("par.txt");
  ASSERT_EQ(Grid().RowCount(), 4);
  EXPECT_EQ(Grid().Cell(5, 0), "Note");
  EXPECT_EQ(Grid().Cell(5, 1), "cut: sent as 1234567") << "marked from the load on";
  EXPECT_EQ(View().Cell("sgBinData", 5, 1), "cut: sent as 1234567");
  EXPECT_EQ(Grid().Cell(5, 2), "");

  DownloadView().bDownloadClick();
  ASSERT_TRUE(Model().InTransfer());
  Result("1", "60000", "1234567");  // what the device can hold of it
  Result("2", "1", "6");            // the device took another value
  Result("3", "2", "4");
  EXPECT_EQ(Grid().Cell(4, 3), "4");
  EXPECT_EQ(Grid().Cell(5, 1), "cut: sent as 1234567");
  EXPECT_EQ(Grid().Cell(5, 2), "differs from the file");
  EXPECT_EQ(Grid().Cell(5, 3), "");
  Completed();
  EXPECT_EQ(Bar().Text, "Done: 2 values differ from the file");
  EXPECT_EQ(DownloadView().DifferingValues(), 2);

  // The next run starts without the last one's values; all read back as
  // sent, it is plainly done.
  AMomentLater();
  DownloadView().bDownloadClick();
  EXPECT_EQ(Grid().Cell(4, 2), "") << "the last run's values go";
  EXPECT_EQ(Grid().Cell(5, 2), "");
  EXPECT_EQ(Grid().Cell(5, 1), "cut: sent as 1234567");
  Publish(Phase(CmPhase::Transferring));
  Result("2", "6", "5");
  Result("3", "4", "4");
  Completed();
  EXPECT_EQ(DownloadView().DifferingValues(), 0);
  EXPECT_EQ(Bar().Text, "Done");
}

TEST_F(ParameterResultTest, OneValueThatDiffersIsNamedInTheSingular) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from PC to device\r\n");
  WriteFile("par.txt", "Par.1: Capacity :3000\r\nPar.2: Division :5\r\n");
  OpenFile("par.txt");
  DownloadView().bDownloadClick();
  Result("1", "6000", "3000");
  Result("2", "1", "1");
  Completed();
  EXPECT_EQ(Bar().Text, "Done: 1 value differs from the file");
}

TEST_F(ParameterResultTest, AReceptionThatGotNoLineSaysNothingReceived) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Parameters from device to PC - DOWNLOAD\r\n");
  for (const bool lines : {false, true}) {
    SCOPED_TRACE(lines ? "with lines" : "without");
    AMomentLater();
    DownloadView().bDownloadClick();
    Publish(Phase(CmPhase::Transferring));
    if (lines) Model().SwDl.AddReceivedLine("Par.1: Capacity :3000");
    Form->ViewStateChanged();
    AMomentLater();
    DownloadView().bDownloadClick();
    Completed();
    EXPECT_TRUE(Bar().Visible);
    EXPECT_EQ(Bar().Text, lines ? "Done" : "Nothing received");
    EXPECT_EQ(Bar().Look, lines ? TBarLook::Running : TBarLook::Stopped);
  }
}
