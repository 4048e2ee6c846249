/*
 * Widget sides that draw nothing and only record what the desktop logic asks of them. A
 * TRecordingSide starts from its form's table, so every control begins as designed; each setter
 * then looks the control up by name and overwrites a field of its TControlState. Click, Choose and
 * Drop run the form's own handlers, as a user's action would. A grid holds either cells set one by
 * one, a dump's figures, or a row callback that draws the body on demand, and each grid call picks
 * one of these. The main side keeps which view is shown and runs each dialog to its end inside
 * RunDialog.
 */
#include "tests/desk/Recordingside.h"

#include <gtest/gtest.h>

#include "desk/Gridcells.h"
#include "desk/Mainform.h"

// Grids start with TGridCells::DesignRows rows, so Cell and row counts are right before the logic
// lays the grid out.
TRecordingSide::TRecordingSide(const TForm& form) : Design(form) {
  for (const TControlRow& row : form.Controls) {
    TControlState& c = Controls[row.Name];
    c.Text = row.Caption;
    c.Visible = !row.Has(HiddenAtDesign);
    c.Enabled = !row.Has(DisabledAtDesign);
    c.Items = row.Items;
    if (row.Kind == TControlKind::Grid) c.Rows = TGridCells::DesignRows;
  }
}

TControlState& TRecordingSide::State(const std::string& control) {
  const auto found = Controls.find(control);
  if (found != Controls.end()) return found->second;
  // ADD_FAILURE lets the test run on. Unknown is reset on each miss, so a value written through
  // one wrong name is never read back through another.
  ADD_FAILURE() << "the form " << Design.Name << " has no control \"" << control << "\"";
  Unknown = {};
  return Unknown;
}

const TControlRow* TRecordingSide::Row(const std::string& control) {
  const TControlRow* row = FormControl(Design, control);
  if (!row) ADD_FAILURE() << "the form " << Design.Name << " has no control \"" << control << "\"";
  return row;
}

void TRecordingSide::Click(const std::string& control) {
  const TControlRow* row = Row(control);
  if (!row) return;
  // ASSERT_TRUE returns from this void method when it fails, so a missing handler is never called.
  ASSERT_TRUE(row->Click) << control << " takes no click";
  row->Click();
}

void TRecordingSide::Choose(const std::string& control, int index) {
  const TControlRow* row = Row(control);
  if (!row) return;
  ASSERT_TRUE(row->Change) << control << " takes no choice";
  // The pick is recorded before the handler runs, as a combo box would have it; the handler may
  // still set another index, which the recent-files tests rely on when it goes back to -1.
  State(control).ItemIndex = index;
  row->Change(index);
}

void TRecordingSide::Drop(const std::string& file) {
  ASSERT_TRUE(Design.Drop) << "the form " << Design.Name << " takes no drops";
  Design.Drop(file);
}

std::string TRecordingSide::Cell(const std::string& control, int col, int row) {
  const TControlState& c = State(control);
  // With rows on demand, body rows 1 to Rows-1 come from the callback, and rows past them are
  // empty: with Rows 5, rows 1 to 4 are asked and row 5 gives "". Row 0, the header, always comes
  // from Cells.
  if (c.RowCells && row >= 1) return row < c.Rows ? c.RowCells(col, row) : std::string();
  const auto found = c.Cells.find({col, row});
  return found == c.Cells.end() ? std::string() : found->second;
}

void TRecordingSide::MoveToLeftOf(const std::string& control, const std::string& other) {
  // Looked up only so that an unknown name fails the test.
  State(other);  // a name of the form's as well
  State(control).LeftOf = other;
}

int TRecordingSide::TextWidth(const std::string& control, const std::string& text) {
  // Looked up only to check the name. The width counts bytes, 6 each: "abc" gives 18.
  State(control);
  return CharWidth * static_cast<int>(text.size());
}

void TRecordingSide::SetItems(const std::string& control, const std::vector<std::string>& items) {
  TControlState& c = State(control);
  c.Items = items;
  // Hints that belonged to the old entries go with them.
  c.ItemHints.clear();
  c.ItemIndex = items.empty() ? -1 : 0;  // a combo box selects its first entry when filled
}

void TRecordingSide::SetItemIndex(const std::string& control, int index) {
  TControlState& c = State(control);
  // A radio group's entries are the form's; a combo box selects nothing for
  // an index outside its entries.
  const bool outside = !c.Items.empty() && index >= static_cast<int>(c.Items.size());
  // With 3 entries, index 5 gives -1. With no entries, as in a radio group, any index of 0 or more
  // is kept.
  c.ItemIndex = index < 0 || outside ? -1 : index;
}

void TRecordingSide::MemoAppend(const std::string& control, const std::vector<std::string>& lines) {
  std::vector<std::string>& memo = State(control).Memo;
  memo.insert(memo.end(), lines.begin(), lines.end());
}

void TRecordingSide::GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) {
  TControlState& c = State(control);
  c.Columns = columns;
  c.Widths.clear();
  // Widths are keyed by column, so later GridSetColWidth calls replace one column's width.
  for (size_t i = 0; i < columns.size(); ++i) c.Widths[static_cast<int>(i)] = columns[i].Width;
  c.Rows = rowCount;
  c.Cells.clear();
  // The headers become row 0's cells; the dump and the row callback end here.
  for (size_t i = 0; i < columns.size(); ++i) c.Cells[{static_cast<int>(i), 0}] = columns[i].Header;
  c.Dump = false;
  c.RowCells = nullptr;
}

void TRecordingSide::GridSetRowCount(const std::string& control, int rows) {
  TControlState& c = State(control);
  c.Rows = rows;
  c.Dump = false;
  c.RowCells = nullptr;
  // erase returns the next iterator. With rows 3, cells in rows 0 to 2 stay.
  for (auto i = c.Cells.begin(); i != c.Cells.end();) i = i->first.second >= rows ? c.Cells.erase(i) : std::next(i);
}

void TRecordingSide::GridSetCell(const std::string& control, int col, int row, const std::string& text) {
  TControlState& c = State(control);
  // Only a body cell ends the dump or the rows on demand; a header cell leaves them as they are.
  if (row > 0) {
    c.Dump = false;
    c.RowCells = nullptr;
  }
  c.Cells[{col, row}] = text;
}

void TRecordingSide::GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)>, int32_t base,
                                     int32_t length) {
  TControlState& c = State(control);
  c.Dump = true;
  c.RowCells = nullptr;
  c.DumpBase = base;
  c.DumpLength = length;
  // 64 bytes give 64 / 16 + 2 = 6 rows; a length of 15 or less, or one below zero, gives 2.
  c.Rows = length < 0 ? 2 : length / 16 + 2;
}

void TRecordingSide::GridShowRows(const std::string& control, int rowCount,
                                  std::function<std::string(int col, int row)> cell) {
  TControlState& c = State(control);
  c.Dump = false;
  c.Rows = rowCount;
  // Header cells stay; the body is drawn by the callback from now on.
  for (auto i = c.Cells.begin(); i != c.Cells.end();) i = i->first.second > 0 ? c.Cells.erase(i) : std::next(i);
  c.RowCells = std::move(cell);
}

void TRecordingMenus::Build(const std::vector<TMenuRow>& rows) {
  Rows = rows;
  Items.clear();
  for (const TMenuRow& row : rows)
    if (!row.Name.empty()) Items[row.Name].Visible = !row.Has(HiddenAtDesign);
}

TControlState& TRecordingMenus::State(const std::string& item) {
  const auto found = Items.find(item);
  if (found != Items.end()) return found->second;
  ADD_FAILURE() << "the menu bar has no item \"" << item << "\"";
  Unknown = {};
  return Unknown;
}

void TRecordingMenus::Click(const std::string& item) {
  const TMenuRow* row = FindMenuRow(Rows, item);
  ASSERT_NE(row, nullptr) << "the menu bar has no item \"" << item << "\"";
  ASSERT_TRUE(row->Click) << item << " does nothing";
  row->Click();
}

TMenuSide& TRecordingMainSide::CreateMenus(const std::vector<TMenuRow>& rows) {
  Menus.Build(rows);
  return Menus;
}

std::unique_ptr<TWidgetSide> TRecordingMainSide::CreateViewSide(const TForm& form) {
  return std::make_unique<TRecordingSide>(form);
}

void TRecordingMainSide::ShowView(TWidgetSide& view) {
  // The view must be one CreateViewSide made, so that it is a TRecordingSide.
  View = dynamic_cast<TRecordingSide*>(&view);
  View->Shown = true;
}

void TRecordingMainSide::HideView(TWidgetSide& view) {
  auto* side = dynamic_cast<TRecordingSide*>(&view);
  side->Shown = false;
  // Hiding a view that is not the shown one leaves View as it was.
  if (View == side) View = nullptr;
}

void TRecordingMainSide::RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) {
  // The side lives only for this call: the dialog runs to its end before RunDialog returns.
  ++DialogsShown;
  TRecordingSide side(form);
  created(side);
  if (InDialog) {
    InDialog(side);
    return;
  }
  for (const TControlRow& row : form.Controls)
    if (row.Has(CancelButton)) return side.Click(row.Name);
}

void TRecordingMainSide::CloseWindow() {
  // Closed only when a form is set and its FormCloseQuery agrees.
  if (Form && Form->FormCloseQuery()) Closed = true;
}
