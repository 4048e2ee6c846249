/*
 * Keeps a record of a string grid's header and body in step with the widget side, in one of three
 * modes: stored cells, a hex dump read through a byte callback, or rows worked out by a cell
 * callback. Each setter updates the record, then sends the same change to the widget side. Editing
 * a body cell or clearing a column first turns a dump or computed rows back into blank stored
 * cells.
 */
#include "desk/Gridcells.h"

#include <cstdio>

TGridCells::TGridCells(TWidgetSide& side, const TControlRow& grid)
    : Side(side),
      Control(grid.Name),
      Header(grid.Columns),
      Body(DesignRows - 1, std::vector<std::string>(grid.Columns)) {}

std::string TGridCells::Cell(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return {};
  if (row == 0) return Header[col];
  if (RowCell) return RowCell(col, row);
  if (!IsDump) return Body[row - 1][col];
  // The cells of a dump, as the widget side draws them.
  const int64_t first = int64_t{row - 1} * 16;
  char text[16];
  if (col == 0) {
    if (first >= Length) return {};
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(Base + first));
    return text;
  }
  // Only columns 1 to 16 hold bytes; wider grids show blanks past them.
  if (col > 16) return {};
  const int64_t k = first + col - 1;
  if (k >= Length) return {};
  const int32_t v = ByteAt(static_cast<int32_t>(Base + k));
  if (v < 0) return "xx";
  std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(v & 0xFF));
  return text;
}

void TGridCells::Layout(const std::vector<TGridColumn>& columns, int rowCount) {
  if (rowCount < 1) rowCount = 1;
  IsDump = false;
  ByteAt = nullptr;
  RowCell = nullptr;
  Header.clear();
  for (const TGridColumn& column : columns) Header.push_back(column.Header);
  Rows = rowCount;
  // Body never holds the header row, hence Rows - 1 entries.
  Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
  Side.GridLayout(Control, columns, rowCount);
}

void TGridCells::SetRowCount(int rows) {
  if (rows < 1) rows = 1;
  if (IsDump || RowCell) {
    IsDump = false;
    ByteAt = nullptr;
    RowCell = nullptr;
    Rows = rows;
    Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
  } else {
    // Stored rows keep their text when the count changes; resize only adds or drops rows at the
    // end.
    Body.resize(rows - 1, std::vector<std::string>(Header.size()));
    Rows = rows;
  }
  Side.GridSetRowCount(Control, rows);
}

void TGridCells::SetColWidth(int col, int width) { Side.GridSetColWidth(Control, col, width); }

void TGridCells::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return;
  if (row == 0) {
    Header[col] = text;
  } else {
    MakeStored();
    Body[row - 1][col] = text;
  }
  Side.GridSetCell(Control, col, row, text);
}

void TGridCells::ClearColumn(int col) {
  if (col < 0 || col >= ColCount() || Rows < 2) return;
  MakeStored();
  for (int row = 1; row < Rows; ++row) {
    Body[row - 1][col].clear();
    Side.GridSetCell(Control, col, row, "");
  }
}

void TGridCells::ShowHexDump(std::function<int32_t(int32_t)> byteAt, int32_t base, int32_t length) {
  RowCell = nullptr;
  IsDump = true;
  ByteAt = byteAt;
  Base = base;
  Length = length;
  Body.clear();
  // Header, one row per 16 bytes, and one more row. Length 32 gives 4 rows, and the last is blank
  // since its first byte is 32. A negative length still gives 2 rows.
  Rows = length < 0 ? 2 : length / 16 + 2;
  Side.GridShowHexDump(Control, std::move(byteAt), base, length);
}

void TGridCells::ShowRows(int rowCount, std::function<std::string(int, int)> cell) {
  IsDump = false;
  ByteAt = nullptr;
  Body.clear();
  Rows = rowCount < 1 ? 1 : rowCount;
  RowCell = cell;
  Side.GridShowRows(Control, Rows, std::move(cell));
}

// Edits of the body replace a dump (or rows on demand) by blank cells, as on
// the widget side.
void TGridCells::MakeStored() {
  if (!IsDump && !RowCell) return;
  IsDump = false;
  ByteAt = nullptr;
  RowCell = nullptr;
  Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
}
