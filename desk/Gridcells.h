// The logic's record of a string grid: what it told the widget side, so that
// a rule that reads a cell ("the grid cell (0, 1)") reads it here and never
// from the toolkit. Row 0 is the header row, column 0 the fixed column; every
// change is drawn on the widget side as it is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desk/Form.h"
#include "desk/Widgetside.h"

class TGridCells {
 public:
  // Draws on the grid of that row, which the widget side made with the row's
  // columns and DesignRows rows.
  TGridCells(TWidgetSide& side, const TControlRow& grid);

  int RowCount() const { return Rows; }
  int ColCount() const { return static_cast<int>(Header.size()); }
  std::string Cell(int col, int row) const;

  void Layout(const std::vector<TGridColumn>& columns, int rowCount);
  void SetRowCount(int rows);
  void SetColWidth(int col, int width);
  void SetCell(int col, int row, const std::string& text);
  // Blanks every body cell of the column.
  void ClearColumn(int col);
  void ShowHexDump(std::function<int32_t(int32_t)> byteAt, int32_t base, int32_t length);
  bool ShowsHexDump() const { return IsDump; }
  // A body worked out as rows come into view (TWidgetSide::GridShowRows).
  void ShowRows(int rowCount, std::function<std::string(int col, int row)> cell);

  static constexpr int DefaultColWidth = 64;
  // The rows of a grid at design, the header's included.
  static constexpr int DesignRows = 5;

 private:
  void MakeStored();

  TWidgetSide& Side;
  std::string Control;
  std::vector<std::string> Header;
  std::vector<std::vector<std::string>> Body;
  int Rows = DesignRows;
  bool IsDump = false;
  std::function<int32_t(int32_t)> ByteAt;
  std::function<std::string(int, int)> RowCell;  // a body of ShowRows
  int32_t Base = 0;
  int32_t Length = 0;
};
