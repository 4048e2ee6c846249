/*
 * Backs the string grid with a virtual report-mode list view: grid row 0 is the list view's
 * header, and body row r is list-view item r - 1, whose texts are handed over only when
 * LVN_GETDISPINFOW asks for them. Each body cell comes from one of three sources, chosen by the
 * latest call: stored texts in Body, the hex dump worked out through ByteAt, or the RowCell
 * callback. Layout resets to stored texts, SetRowCount does so from a computed body, and SetCell
 * first turns a computed body into stored texts with MakeStored. ApplyColumns rebuilds the list
 * view's columns from Header and Widths, and ApplyRowCount resets its item count and repaints.
 */
#include "win/Stringgrid.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "win/Wintext.h"

namespace {
// A dump row holds sixteen bytes: column 0 shows the row's address, and columns 1 to 16 show its
// bytes.
constexpr int DumpBytesPerRow = 16;
}  // namespace

// Starts with one blank column at the default width and Rows at 1 (the header only), so
// ApplyColumns and ApplyRowCount see a valid shape before any Layout.
TStringGrid::TStringGrid(HWND parent, int left, int top, int width, int height)
    : TControlHost(parent, left, top, width, height), Header(1), Widths(1, DefaultColWidth) {
  // The list view fills the host's client area, and OnResize keeps it that way.
  RECT client;
  GetClientRect(Handle(), &client);
  // Virtual (LVS_OWNERDATA): the rows are asked for as they come into view.
  List = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                             LVS_NOSORTHEADER | LVS_SHOWSELALWAYS,
                         0, 0, client.right, client.bottom, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  ListView_SetExtendedListViewStyle(List, LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
  SendMessageW(List, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  ApplyColumns();
  ApplyRowCount();
}

void TStringGrid::OnResize(int width, int height) {
  if (List) MoveWindow(List, 0, 0, width, height, TRUE);
}

void TStringGrid::OnFont(HFONT font) {
  if (List) SendMessageW(List, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TStringGrid::ApplyColumns() {
  // Columns are deleted from the last one down, so each index stays valid while the earlier
  // columns remain; the header's item count gives how many columns the list view holds.
  const int shown = Header_GetItemCount(ListView_GetHeader(List));
  for (int c = shown - 1; c >= 0; --c) ListView_DeleteColumn(List, c);
  for (int c = 0; c < ColCount(); ++c) {
    std::wstring text = AnsiToWide(Header[c]);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = text.data();
    // Widths are kept at 96 DPI, and only the list view gets the value passed through Scaled.
    column.cx = Scaled(Widths[c]);
    column.iSubItem = c;
    SendMessageW(List, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
  }
}

// Rows counts the header row, so the list view holds Rows - 1 items; Rows is at least 1, so that
// count is never negative.
void TStringGrid::ApplyRowCount() {
  // Every row may read differently now: the list view draws them again.
  ListView_SetItemCountEx(List, Rows - 1, 0);
  InvalidateRect(List, nullptr, TRUE);
}

// Drops any dump or callback body, then takes the headers and widths; an empty column list still
// leaves one blank column, so ColCount stays at least 1.
void TStringGrid::Layout(const std::vector<TGridColumn>& columns, int rowCount) {
  IsDump = false;
  ByteAt = nullptr;
  RowCell = nullptr;
  Header.clear();
  Widths.clear();
  for (const TGridColumn& column : columns) {
    Header.push_back(column.Header);
    Widths.push_back(column.Width);
  }
  if (Header.empty()) {
    Header.emplace_back();
    Widths.push_back(DefaultColWidth);
  }
  // A row count below 1 still keeps the header row; the body gets rowCount - 1 blank rows of
  // ColCount cells, e.g. rowCount 5 with 3 columns gives 4 rows of 3 empty strings.
  Rows = std::max(rowCount, 1);
  Body.assign(Rows - 1, std::vector<std::string>(Header.size()));
  ApplyColumns();
  ApplyRowCount();
}

void TStringGrid::SetRowCount(int rows) {
  rows = std::max(rows, 1);
  if (IsDump || RowCell) {
    // The dump's rows turn into blank cells anyway: make only the rows that
    // stay, not the 45 000 of a full image first.
    IsDump = false;
    ByteAt = nullptr;
    RowCell = nullptr;
    Body.assign(rows - 1, std::vector<std::string>(Header.size()));
  } else {
    // Stored cells keep their texts; rows past the old count arrive blank, and shrinking drops the
    // rows past the new end.
    Body.resize(rows - 1, std::vector<std::string>(Header.size()));
  }
  Rows = rows;
  ApplyRowCount();
}

void TStringGrid::SetColCount(int cols) {
  cols = std::max(cols, 1);
  // An unchanged count returns here, so the list view's columns are not rebuilt.
  if (cols == ColCount()) return;
  Header.resize(cols);
  Widths.resize(cols, DefaultColWidth);
  // Each stored row gains or loses cells to match; a computed body has no stored rows, so this
  // loop does nothing for it.
  for (auto& row : Body) row.resize(cols);
  ApplyColumns();
  InvalidateRect(List, nullptr, TRUE);
}

void TStringGrid::SetColWidth(int col, int width) {
  // A column outside the grid is ignored.
  if (col < 0 || col >= ColCount()) return;
  Widths[col] = width;
  ListView_SetColumnWidth(List, col, Scaled(width));
}

// Picks the body source in order: the ShowRows callback, then the stored texts, then the dump.
// Dump row r starts at byte offset (r - 1) * 16; e.g. row 3 with Base 0x1000 shows 00001020 in
// column 0 and the byte at 0x1020 + col - 1 in column col. Offsets at or past Length give blank
// cells.
std::string TStringGrid::BodyCell(int col, int row) const {
  if (RowCell) return RowCell(col, row);
  if (!IsDump) return Body[row - 1][col];
  // The offset is worked out in 64 bits, so row times 16 cannot overflow an int.
  const int64_t first = static_cast<int64_t>(row - 1) * DumpBytesPerRow;
  char text[16];
  if (col == 0) {
    if (first >= Length) return {};
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(Base + static_cast<int32_t>(first)));
    return text;
  }
  const int64_t k = first + col - 1;
  if (col > DumpBytesPerRow || k >= Length) return {};
  const int v = ByteAt(Base + static_cast<int32_t>(k));
  if (v < 0) return "xx";
  std::snprintf(text, sizeof text, "%02x", v & 0xFF);
  return text;
}

// A cell outside the grid reads as an empty text; row 0 reads the header, and every other row
// reads the current body source.
std::string TStringGrid::Cell(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return {};
  if (row == 0) return Header[col];
  return BodyCell(col, row);
}

// Turns a dump or callback body into stored texts by reading every body cell once, so a later
// SetCell edits one cell among texts that still read as before; a stored body is left as it is.
void TStringGrid::MakeStored() {
  if (!IsDump && !RowCell) return;
  std::vector<std::vector<std::string>> body(Rows - 1, std::vector<std::string>(Header.size()));
  for (int r = 1; r < Rows; ++r)
    for (int c = 0; c < ColCount(); ++c) body[r - 1][c] = BodyCell(c, r);
  Body = std::move(body);
  IsDump = false;
  ByteAt = nullptr;
  RowCell = nullptr;
}

void TStringGrid::SetCell(int col, int row, const std::string& text) {
  if (col < 0 || col >= ColCount() || row < 0 || row >= Rows) return;
  // Row 0 changes only the header's text; the column's width stays.
  if (row == 0) {
    Header[col] = text;
    std::wstring wide = AnsiToWide(text);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT;
    column.pszText = wide.data();
    SendMessageW(List, LVM_SETCOLUMNW, col, reinterpret_cast<LPARAM>(&column));
    return;
  }
  // A computed body becomes stored before the write, because only Body can hold a text that was
  // set.
  MakeStored();
  Body[row - 1][col] = text;
  // List-view item row - 1 is this grid row.
  ListView_RedrawItems(List, row - 1, row - 1);
}

// The callback body is never stored: Body is emptied, and each cell is asked of cell as it is
// drawn.
void TStringGrid::ShowRows(int rowCount, TRowCells cell) {
  IsDump = false;
  ByteAt = nullptr;
  Body.clear();
  Rows = std::max(rowCount, 1);
  RowCell = std::move(cell);
  ApplyRowCount();
}

void TStringGrid::ShowHexDump(TByteSource byteAt, int32_t base, int32_t length) {
  RowCell = nullptr;
  IsDump = true;
  ByteAt = std::move(byteAt);
  Base = base;
  // Length is clamped to 0 for BodyCell, while the row count below uses length as given; a length
  // of 32 gives 4 rows, and the last one, starting at offset 32, shows only blank cells.
  Length = std::max(length, 0);
  Body.clear();
  // Integer division toward zero: a length of -1 gives the header and one row.
  Rows = length / DumpBytesPerRow + 2;
  ApplyRowCount();
}

// Asks for per-item and then per-subitem notifications, so each cell's colours are set before the
// list view draws it.
LRESULT TStringGrid::CustomDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      // The first column is the fixed column: the face colour of the header.
      if (draw->iSubItem == 0) {
        draw->clrTextBk = GetSysColor(COLOR_BTNFACE);
        draw->clrText = GetSysColor(COLOR_BTNTEXT);
      } else {
        draw->clrTextBk = GetSysColor(COLOR_WINDOW);
        draw->clrText = GetSysColor(COLOR_WINDOWTEXT);
      }
      return CDRF_DODEFAULT;
    default:
      return CDRF_DODEFAULT;
  }
}

LRESULT TStringGrid::OnNotify(NMHDR* header) {
  // Only the grid's own list view is served; every other notification returns 0.
  if (header->hwndFrom != List) return 0;
  if (header->code == NM_CUSTOMDRAW) return CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
  if (header->code == LVN_GETDISPINFOW) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      // The list view's item 0 is grid row 1, because the header is row 0.
      const int row = item.iItem + 1;
      const std::wstring shown = (row >= 1 && row < Rows && item.iSubItem < ColCount()) ? AnsiToWide(BodyCell(item.iSubItem, row))
                                                                     : std::wstring();
      // The text is cut to fit the buffer the list view gives, leaving room for the terminating
      // zero; e.g. a cchTextMax of 260 takes at most 259 characters.
      const size_t n = std::min(shown.size(), static_cast<size_t>(item.cchTextMax - 1));
      std::copy_n(shown.data(), n, item.pszText);
      item.pszText[n] = L'\0';
    }
  }
  return 0;
}
