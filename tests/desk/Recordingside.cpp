#include "tests/desk/Recordingside.h"

#include "desk/Fdlgconfig.h"
#include "desk/Mainform.h"

std::string TRecordingSide::Cell(const std::string& control, int col, int row) {
  const auto found = Controls[control].Cells.find({col, row});
  return found == Controls[control].Cells.end() ? std::string() : found->second;
}

void TRecordingSide::SetItems(const std::string& control, const std::vector<std::string>& items) {
  TControlState& c = Controls[control];
  c.Items = items;
  c.ItemHints.clear();
  c.ItemIndex = items.empty() ? -1 : 0;  // a combo box selects its first entry when filled
}

void TRecordingSide::SetItemIndex(const std::string& control, int index) {
  TControlState& c = Controls[control];
  // A radio group's entries are the form's; a combo box selects nothing for
  // an index outside its entries.
  const bool outside = !c.Items.empty() && index >= static_cast<int>(c.Items.size());
  c.ItemIndex = index < 0 || outside ? -1 : index;
}

void TRecordingSide::MemoAppend(const std::string& control, const std::vector<std::string>& lines) {
  std::vector<std::string>& memo = Controls[control].Memo;
  memo.insert(memo.end(), lines.begin(), lines.end());
}

void TRecordingSide::GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) {
  TControlState& c = Controls[control];
  c.Columns = columns;
  c.Widths.clear();
  for (size_t i = 0; i < columns.size(); ++i) c.Widths[static_cast<int>(i)] = columns[i].Width;
  c.Rows = rowCount;
  c.Cells.clear();
  for (size_t i = 0; i < columns.size(); ++i) c.Cells[{static_cast<int>(i), 0}] = columns[i].Header;
  c.Dump = false;
}

void TRecordingSide::GridSetRowCount(const std::string& control, int rows) {
  TControlState& c = Controls[control];
  c.Rows = rows;
  c.Dump = false;
  for (auto i = c.Cells.begin(); i != c.Cells.end();) i = i->first.second >= rows ? c.Cells.erase(i) : std::next(i);
}

void TRecordingSide::GridSetCell(const std::string& control, int col, int row, const std::string& text) {
  TControlState& c = Controls[control];
  if (row > 0) c.Dump = false;
  c.Cells[{col, row}] = text;
}

void TRecordingSide::GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)>, int32_t base,
                                     int32_t length) {
  TControlState& c = Controls[control];
  c.Dump = true;
  c.DumpBase = base;
  c.DumpLength = length;
  c.Rows = length < 0 ? 2 : length / 16 + 2;
}

std::unique_ptr<TWidgetSide> TRecordingMainSide::CreateViewSide(TFrStart&) {
  return std::make_unique<TRecordingSide>();
}

std::unique_ptr<TWidgetSide> TRecordingMainSide::CreateViewSide(TFrSerSwDl&) {
  return std::make_unique<TRecordingSide>();
}

std::unique_ptr<TWidgetSide> TRecordingMainSide::CreateViewSide(TFrToolTotalHex&) {
  return std::make_unique<TRecordingSide>();
}

void TRecordingMainSide::ShowView(TWidgetSide& view) {
  View = dynamic_cast<TRecordingSide*>(&view);
  View->Shown = true;
}

void TRecordingMainSide::HideView(TWidgetSide& view) {
  auto* side = dynamic_cast<TRecordingSide*>(&view);
  side->Shown = false;
  if (View == side) View = nullptr;
}

void TRecordingMainSide::RunSettingsDialog(TDlgConfig& dialog) {
  ++SettingsShown;
  TRecordingSide side;
  dialog.FormCreate(side);
  if (Settings)
    Settings(dialog, side);
  else
    dialog.BCancelClick();
}

void TRecordingMainSide::CloseWindow() {
  if (Form && Form->FormCloseQuery()) Closed = true;
}
