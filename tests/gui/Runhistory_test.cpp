// View, Run history on Qt: Ctrl+H opens it, its grid draws the working
// folder's runs on demand, newest first, and its filter and Close work.
#include <QComboBox>

#include "core/Runrecord.h"
#include "desk/Framerunhistory.h"
#include "desk/Frameserswdl.h"
#include "tests/gui/Guifixture.h"

namespace {

// One JSONL record with a fixed time and operation; only the port and outcome differ, so the port
// tells the records apart.
std::string RecordOf(const std::string& port, const std::string& outcome) {
  TRunRecord r;
  r.Time = "2026-12-13T12:04:05+01:00";
  r.Port = port;
  r.Operation = "params send";
  r.Outcome = outcome;
  return RecordLine(r);
}

}  // namespace

TEST_F(GuiTest, TheRunHistoryShowsTheFoldersRunsNewestFirst) {
  std::string runs;
  // The runs are written in order from COM1 to COM1000; every tenth run failed, which makes 100
  // failed runs.
  for (int n = 1; n <= 1000; ++n) runs += RecordOf("COM" + std::to_string(n), n % 10 == 0 ? "failed" : "done");
  WriteFile("RUNS.JSONL", runs);
  StartMain("[CONFIG]\r\nCONNECTION=Serial\r\n");
  QAction* item = Main->Menus().Action("MIViewRunHistory");
  EXPECT_EQ(item->shortcut().toString(), "Ctrl+H");
  EXPECT_EQ(item->text(), "Run &history");
  item->trigger();
  auto* history = dynamic_cast<TFrRunHistory*>(Main->Logic().CurrentView());
  ASSERT_NE(history, nullptr);
  TQtFormView& w = Widgets(*history);
  TStringGrid* grid = w.Grid("sgRuns");
  // The header row plus one row per run; newest first puts the last one written, COM1000, in row
  // 1.
  EXPECT_EQ(grid->RowCount(), 1001);
  EXPECT_EQ(grid->Cell(0, 0), "Time");
  EXPECT_EQ(grid->Cell(3, 1), "COM1000");
  EXPECT_EQ(grid->Cell(3, 1000), "COM1");
  EXPECT_EQ(grid->Cell(4, 1), "failed");
  // The menu item stays disabled while the history is shown, and is enabled again once Close
  // brings back the download view.
  EXPECT_FALSE(item->isEnabled());

  // Index 6 of the outcome combo is "failed".
  Choose(w.Combo("cbOutcome"), 6);  // failed
  EXPECT_EQ(w.Combo("cbOutcome")->currentText(), "failed");
  EXPECT_EQ(grid->RowCount(), 101);
  // Row 1 is COM1000; row 2 is the next failed run back, COM990.
  EXPECT_EQ(grid->Cell(3, 2), "COM990");
  EXPECT_EQ(w.Label("lRuns")->text().left(17), "100 of 1000 runs ");

  w.Button("bClose")->click();
  ASSERT_TRUE(WaitForRestart());
  DownloadView();
  EXPECT_TRUE(item->isEnabled());
}
