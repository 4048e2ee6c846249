// A string grid with a fixed header row (row 0) and a fixed first column, on a
// list view in report mode: row 0 is the list view's header, column 0 its
// first column, drawn in the face colour of fixed cells. RowCount and ColCount
// count the header row and column; Cell and SetCell address every cell.
//
// The list view is virtual (LVS_OWNERDATA): it asks for the texts of the rows
// in sight only. The body is either stored cells (parameter tables), a hex
// dump worked out from the image as rows come into view (ShowHexDump: a
// 704 KiB image is 45 056 rows, never stored as texts), or other rows worked
// out as they come into view (ShowRows: the run history).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desk/Widgetside.h"
#include "win/Controlhost.h"

// The byte at an address, -1 for an empty cell.
using TByteSource = std::function<int(int32_t address)>;
// The text of a body cell (row >= 1).
using TRowCells = std::function<std::string(int col, int row)>;

class TStringGrid : public TControlHost {
 public:
  static constexpr int DefaultColWidth = 64;

  // Bounds in pixels at 96 DPI.
  TStringGrid(HWND parent, int left, int top, int width, int height);

  HWND ListView() const { return List; }

  // The columns (width at 96 DPI, header) and the row count; the body blank.
  void Layout(const std::vector<TGridColumn>& columns, int rowCount);

  int RowCount() const { return Rows; }
  int ColCount() const { return static_cast<int>(Header.size()); }
  // Growing adds blank rows or columns; a hex dump body becomes stored
  // blank cells.
  void SetRowCount(int rows);
  void SetColCount(int cols);
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);
  // Width in pixels at 96 DPI.
  void SetColWidth(int col, int width);

  // The dump of length bytes from base: row count length / 16 + 2; row r >= 1
  // shows the bytes base + (r-1)*16 .. as "%02x" ("xx" for an empty cell) in
  // columns 1 to 16 and "%08x" of its first address in column 0. The header
  // row stays as it is.
  void ShowHexDump(TByteSource byteAt, int32_t base, int32_t length);
  bool ShowsHexDump() const { return IsDump; }
  // Any other body worked out as rows come into view: rowCount rows, the
  // header row's included.
  void ShowRows(int rowCount, TRowCells cell);

 protected:
  LRESULT OnNotify(NMHDR* header) override;
  void OnResize(int width, int height) override;
  void OnFont(HFONT font) override;

 private:
  std::string BodyCell(int col, int row) const;
  void MakeStored();
  void ApplyColumns();
  void ApplyRowCount();
  LRESULT CustomDraw(NMLVCUSTOMDRAW* draw);

  HWND List = nullptr;
  int Rows = 1;
  std::vector<std::string> Header;
  std::vector<int> Widths;
  std::vector<std::vector<std::string>> Body;
  bool IsDump = false;
  TByteSource ByteAt;
  TRowCells RowCell;  // a body of ShowRows
  int32_t Base = 0;
  int32_t Length = 0;
};
