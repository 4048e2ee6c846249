// The run history: the run record of the working folder (RUNS.JSONL, which
// every run of the desktop app appends to) as a table, newest first, with a
// filter by outcome. The table is a virtual list, as the hex dump is: the
// file is read once and a record is read whole only when its row is drawn,
// so 10,000 runs open at once. Reached with View, Run history; its Close
// button returns to the download view (with TOOLMENU=0 View hides Software
// download). Its controls are those of its form (desk/Runhistoryform.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Runhistory.h"
#include "desk/Form.h"
#include "desk/Framebase.h"
#include "desk/Gridcells.h"

class TFMain;

class TFrRunHistory : public TFrBase {
 public:
  // The columns: their header, width and the record's key.
  struct TColumn {
    const char* Header;
    int Width;
    const char* Key;
  };
  static const std::vector<TColumn>& Columns();
  // cbOutcome's entries: every outcome, then each outcome word.
  static std::vector<std::string> OutcomeFilters();

  // Reads the run record of the working folder.
  explicit TFrRunHistory(TFMain& main, const std::string& recordFile = "RUNS.JSONL");
  ~TFrRunHistory() override;

  void Update() override;

  // Widget side events.
  void cbOutcomeChange(int index);
  void bCloseClick();

  // The rows shown, newest first: their record's index in the history.
  const std::vector<size_t>& Shown() const { return Rows; }
  const TRunHistory& History() const { return Runs; }
  const TGridCells& Grid() const { return *sgRuns; }

 private:
  void ShowRows();
  // The text of a body cell, from its record read now (the row read last is
  // kept: a row's cells are asked for one after the other).
  std::string CellText(int col, int row) const;

  TFMain& Main;
  std::string RecordFile;
  TRunHistory Runs;
  std::string LoadError;
  std::string Filter;  // the outcome shown; empty: all
  std::vector<size_t> Rows;
  std::unique_ptr<TGridCells> sgRuns;
  mutable size_t CachedIndex = static_cast<size_t>(-1);
  mutable std::map<std::string, std::string> CachedFields;
};

// The history's controls, their handlers bound to view
// (desk/Runhistoryform.cpp).
TForm RunHistoryForm(TFrRunHistory& view);
