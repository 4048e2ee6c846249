// View, Run history: the working folder's run record, newest first, every
// column as recorded, filtered by outcome; its rows drawn on demand; its
// menu item and its way back.
#include <string>
#include <vector>

#include "core/Model.h"
#include "core/Runrecord.h"
#include "desk/Framerunhistory.h"
#include "desk/Frameserswdl.h"
#include "tests/desk/Deskfixture.h"
#include "tests/desksupport/Hexsamples.h"

namespace {

// Every field is fixed except the time, the outcome and the cause; the hash ends in the time's
// seconds (characters 17 and 18), so a time ending 12:07:08 gives "9f2c08" and each row can be
// told apart.
TRunRecord Record(const std::string& time, const std::string& outcome, const std::string& cause = "") {
  TRunRecord r;
  r.Time = time;
  r.Station = "bench-pc";
  r.Port = "COM7";
  r.Operation = "download k7310";
  r.File = "/fw/total.hex";
  r.Sha256 = "9f2c" + time.substr(17, 2);  // its seconds
  r.ImageSha256 = "3832";
  r.Outcome = outcome;
  r.Bytes = 4036;
  r.Seconds = 14.6;
  r.Cause = cause;
  return r;
}

}  // namespace

class RunHistoryView : public DeskTest {
 protected:
  void StartWithRecord() {
    // Written oldest first, with a broken line between the second and third records; the view
    // skips it and counts it as a line that holds no run.
    WriteFile("RUNS.JSONL", RecordLine(Record("2026-12-13T12:04:05+01:00", "verified")) +
                                RecordLine(Record("2026-12-13T12:05:06+01:00", "failed", "no answer")) +
                                "{\"damaged\n" + RecordLine(Record("2026-12-13T12:06:07+01:00", "stopped", "stopped")) +
                                RecordLine(Record("2026-12-13T12:07:08+01:00", "failed", "the port failed")));
    Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
    // The view opens from its menu item, as the user would open it.
    Menus().Click("MIViewRunHistory");
  }
  TFrRunHistory& History() {
    // Throws when another view is shown, so the test fails with a message instead of following a
    // null pointer.
    auto* view = dynamic_cast<TFrRunHistory*>(Form->CurrentView());
    if (!view) throw std::logic_error("the run history is not shown");
    return *view;
  }
  // The grid's rows below the header, as the toolkit draws them.
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    // Row 0 is the header; Cell asks the rows-on-demand callback for the body.
    for (int r = 1; r < View()["sgRuns"].Rows; ++r) {
      std::vector<std::string> row;
      for (size_t c = 0; c < TFrRunHistory::Columns().size(); ++c) row.push_back(View().Cell("sgRuns", int(c), r));
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(RunHistoryView, NewestFirstWithEveryColumnAsRecorded) {
  StartWithRecord();
  History();
  std::vector<std::string> headers;
  for (const TGridColumn& column : View()["sgRuns"].Columns) headers.push_back(column.Header);
  EXPECT_EQ(headers, (std::vector<std::string>{"Time", "Operation", "File", "Port", "Outcome", "Seconds", "SHA-256",
                                               "Cause"}));
  // The broken line gives no row, and the rows are the file's lines in reverse.
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"2026-12-13T12:07:08+01:00", "download k7310", "/fw/total.hex", "COM7",
                                                "failed", "14.6", "9f2c08", "the port failed"}));
  EXPECT_EQ(rows[1][0], "2026-12-13T12:06:07+01:00");
  EXPECT_EQ(rows[2][0], "2026-12-13T12:05:06+01:00");
  EXPECT_EQ(rows[3][0], "2026-12-13T12:04:05+01:00");
  EXPECT_EQ(rows[3][7], "") << "a run that passed has no cause";
  // The run count and the skipped line are named in the label.
  EXPECT_EQ(View()["lRuns"].Text,
            "4 runs in " + Path("RUNS.JSONL") + ", newest first; 1 line holds no run");
}

TEST_F(RunHistoryView, TheFilterShowsOneOutcomeNewestFirst) {
  StartWithRecord();
  EXPECT_EQ(View()["cbOutcome"].Items, TFrRunHistory::OutcomeFilters());
  EXPECT_EQ(View()["cbOutcome"].Items[0], "All outcomes");
  EXPECT_EQ(View()["cbOutcome"].ItemIndex, 0);

  const auto choose = [this](const std::string& outcome) {
    const std::vector<std::string>& items = View()["cbOutcome"].Items;
    // The index of the entry whose text is the outcome.
    View().Choose("cbOutcome", int(std::find(items.begin(), items.end(), outcome) - items.begin()));
  };
  choose("failed");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "2026-12-13T12:07:08+01:00");
  EXPECT_EQ(rows[1][0], "2026-12-13T12:05:06+01:00");
  // With a filter, the label starts by showing the part of the total that is shown.
  EXPECT_EQ(View()["lRuns"].Text.rfind("2 of 4 runs in ", 0), 0u) << View()["lRuns"].Text;

  // No such run: one blank row, as an empty grid has.
  choose("equal");
  rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "");
  EXPECT_TRUE(History().Shown().empty());

  choose("All outcomes");
  EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(RunHistoryView, AFolderWithoutRunsShowsNone) {
  Start("[CONFIG]\r\nCONNECTION=None\r\n");
  Form->MIViewRunHistoryClick();
  EXPECT_EQ(History().History().Count(), 0u);
  // 2 rows: the header and one blank row.
  EXPECT_EQ(View()["sgRuns"].Rows, 2);
  EXPECT_EQ(View()["lRuns"].Text, "0 runs in " + Path("RUNS.JSONL") + ", newest first");
}

// Shown from View whatever TOOLMENU says; checked and out of reach while
// shown; Close returns to the download view, as a click on the window's
// surface does.
TEST_F(RunHistoryView, TheItemAndTheWayBack) {
  StartWithRecord();
  EXPECT_TRUE(Menus()["MIViewRunHistory"].Visible) << "TOOLMENU=0 hides Software download only";
  EXPECT_FALSE(Menus()["MIViewSwDl"].Visible);
  EXPECT_TRUE(Menus()["MIViewRunHistory"].Checked);
  EXPECT_FALSE(Menus()["MIViewRunHistory"].Enabled);
  // Close restarts into the download view, hence the wait.
  View().Click("bClose");
  ASSERT_TRUE(WaitForRestart());
  DownloadView();
  EXPECT_FALSE(Menus()["MIViewRunHistory"].Checked);
  EXPECT_TRUE(Menus()["MIViewRunHistory"].Enabled);
}

// Like the rest of View, out of reach while a transfer runs.
TEST_F(RunHistoryView, NotDuringATransfer) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nOPERATION=Software Download - K7310\r\n");
  WriteFile("fw.hex", HexText(0x08000000, Counting(16)));
  OpenFile("fw.hex");
  // The download starts a transfer, so the run history click below must do nothing.
  DownloadView().bDownloadClick();
  ASSERT_TRUE(Model().InTransfer());
  EXPECT_FALSE(Menus()["MIView"].Visible);
  Form->MIViewRunHistoryClick();
  DownloadView();
  // Nothing is shown, not even a message.
  EXPECT_TRUE(Dialogs.Messages.empty());
}
