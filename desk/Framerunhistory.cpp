/*
 * Shows the run record as a grid filtered by outcome. The constructor lays out the columns, fills
 * the filter list, loads the record file once and shows the rows. A filter change rebuilds Rows,
 * the list of record indices shown; the grid then asks CellText for each cell, which reads a
 * record's fields only when its record differs from the one read last. The constructor also swaps
 * the View menu's marks so that Run history is the view shown.
 */
#include "desk/Framerunhistory.h"

#include <filesystem>

#include "core/Runverdict.h"
#include "desk/Mainform.h"
#include "desk/Mainside.h"

// The order here is the grid's column order: CellText finds a cell's record key by its column
// index, so header and data move together.
const std::vector<TFrRunHistory::TColumn>& TFrRunHistory::Columns() {
  static const std::vector<TColumn> columns = {
      {"Time", 150, "time"},       {"Operation", 110, "operation"}, {"File", 240, "file"},
      {"Port", 64, "port"},        {"Outcome", 64, "outcome"},      {"Seconds", 56, "seconds"},
      {"SHA-256", 440, "sha256"},  {"Cause", 400, "cause"},
  };
  return columns;
}

std::vector<std::string> TFrRunHistory::OutcomeFilters() {
  std::vector<std::string> filters = {"All outcomes"};
  // Entry 0 means no filter; entry k names the verdict word a record's outcome must equal exactly,
  // and cbOutcomeChange reads the list by the same index.
  for (TRunVerdict verdict : {TRunVerdict::Verified, TRunVerdict::Done, TRunVerdict::Equal, TRunVerdict::Differs,
                              TRunVerdict::Refused, TRunVerdict::Failed, TRunVerdict::Stopped})
    filters.emplace_back(VerdictWord(verdict));
  return filters;
}

TFrRunHistory::TFrRunHistory(TFMain& main, const std::string& recordFile) : Main(main), RecordFile(recordFile) {
  const TForm form = RunHistoryForm(*this);
  VCL = main.Widgets().CreateViewSide(form);
  sgRuns = std::make_unique<TGridCells>(*VCL, *FormControl(form, "sgRuns"));
  std::vector<TGridColumn> columns;
  for (const TColumn& column : Columns()) columns.push_back({column.Width, column.Header});
  sgRuns->Layout(columns, 2);
  VCL->SetItems("cbOutcome", OutcomeFilters());
  VCL->SetItemIndex("cbOutcome", 0);

  // A failed load leaves its text in LoadError, which ShowRows then shows instead of the count.
  Runs.Load(RecordFile, LoadError);
  ShowRows();

  Main.SetMenuEnabled("MIViewRunHistory", false);
  Main.SetMenuChecked("MIViewRunHistory", true);
  Main.SetMenuEnabled("MIViewSwDl", true);
  Main.SetMenuChecked("MIViewSwDl", false);
}

TFrRunHistory::~TFrRunHistory() {
  // The widget side draws from this view's records: it goes first.
  sgRuns.reset();
  VCL.reset();
}

void TFrRunHistory::Update() { Main.SetMenuEnabled("MIViewSettings", true); }

void TFrRunHistory::cbOutcomeChange(int index) {
  const std::vector<std::string> filters = OutcomeFilters();
  // Index 0, or one outside the list, clears the filter; index 4, for example, keeps only the
  // Differs word.
  Filter = index > 0 && index < static_cast<int>(filters.size()) ? filters[index] : std::string();
  ShowRows();
}

// As a click on the window's surface does.
void TFrRunHistory::bCloseClick() { Main.FormClick(); }

void TFrRunHistory::ShowRows() {
  Rows.clear();
  for (size_t i = 0; i < Runs.Count(); ++i)
    if (Filter.empty() || Runs.Outcome(i) == Filter) Rows.push_back(i);
  CachedIndex = static_cast<size_t>(-1);
  // A grid keeps one blank row below its header when there is nothing.
  const int rows = static_cast<int>(Rows.size()) + 1;
  // Three matching runs give 4 rows, the header and three bodies; none gives 2, and CellText
  // returns empty text for that blank row.
  sgRuns->ShowRows(rows < 2 ? 2 : rows, [this](int col, int row) { return CellText(col, row); });

  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(RecordFile, error);
  // When the absolute path cannot be formed, the name is shown as given.
  const std::string where = error ? RecordFile : full.string();
  std::string text;
  if (!LoadError.empty()) {
    text = LoadError;
  } else {
    const size_t all = Runs.Count();
    text = Filter.empty() ? std::to_string(all) : std::to_string(Rows.size()) + " of " + std::to_string(all);
    text += std::string(all == 1 ? " run" : " runs") + " in " + where + ", newest first";
    if (Runs.Truncated())
      text += "; only the newest, the file is larger than " + std::to_string(TRunHistory::MaxBytes >> 20) + " MiB";
    if (Runs.Unreadable() > 0)
      text += "; " + std::to_string(Runs.Unreadable()) + (Runs.Unreadable() == 1 ? " line holds" : " lines hold") +
              " no run";
  }
  VCL->SetText("lRuns", text);
}

std::string TFrRunHistory::CellText(int col, int row) const {
  if (row < 1 || row > static_cast<int>(Rows.size()) || col < 0 || col >= static_cast<int>(Columns().size()))
    return {};
  // Row 0 is the header, so body row r shows the record at Rows[r-1].
  const size_t index = Rows[static_cast<size_t>(row - 1)];
  if (index != CachedIndex) {
    CachedFields = Runs.Fields(index);
    CachedIndex = index;
  }
  const auto found = CachedFields.find(Columns()[static_cast<size_t>(col)].Key);
  return found == CachedFields.end() ? std::string() : found->second;
}
