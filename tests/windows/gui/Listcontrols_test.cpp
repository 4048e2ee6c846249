// The Win32 controls the views are built of, read back through the native
// controls themselves: what the list views show row by row, the bar's text
// and colours as painted.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/windows/gui/Listviews.h"
#include "win/Memo.h"
#include "win/Progressbar.h"
#include "win/Stringgrid.h"
#include "win/Wintext.h"

namespace {

// Bytes 0, 1, 2 ... at base, with the cells from emptyFrom on empty.
TByteSource Counting(int32_t base, int32_t emptyFrom) {
  return [=](int32_t address) { return address - base >= emptyFrom ? -1 : (address - base) & 0xFF; };
}

TEST(Stringgrid, HexDumpRowsAreWorkedOutAsTheListViewAsksForThem) {
  TTestWindow window;
  TStringGrid grid(window.Handle(), 376, 184, 632, 489);
  grid.SetColCount(17);
  grid.SetColWidth(0, 64);
  for (int c = 1; c <= 16; ++c) {
    char header[3];
    snprintf(header, sizeof header, "%02x", c - 1);
    grid.SetCell(c, 0, header);
    grid.SetColWidth(c, 32);
  }
  const int32_t base = 0x08000000;
  const int32_t length = 0xB0000;  // a whole K7310 image: 45 056 rows
  grid.ShowHexDump(Counting(base, 0xA0008), base, length);
  PumpMessages();

  EXPECT_EQ(grid.RowCount(), length / 16 + 2);
  EXPECT_EQ(ListViewItemCount(grid.ListView()), length / 16 + 1);
  EXPECT_EQ(ListViewColumnText(grid.ListView(), 0), "");
  EXPECT_EQ(ListViewColumnText(grid.ListView(), 1), "00");
  EXPECT_EQ(ListViewColumnText(grid.ListView(), 16), "0f");
  EXPECT_EQ(ListViewColumnWidth(grid.ListView(), 0), grid.Scaled(64));
  EXPECT_EQ(ListViewColumnWidth(grid.ListView(), 1), grid.Scaled(32));

  struct Case {
    int item, col;
    const char* text;
  } cases[] = {
      {0, 0, "08000000"},  {0, 1, "00"},  {0, 16, "0f"}, {1, 0, "08000010"}, {1, 1, "10"},
      {0xA000, 0, "080a0000"}, {0xA000, 8, "07"}, {0xA000, 9, "xx"},  // the first empty cell
      {45055, 0, "080afff0"}, {45055, 16, "xx"},
      {45056, 0, ""},           {45056, 1, ""},  // the empty last row
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListViewText(grid.ListView(), c.item, c.col), c.text) << "row " << c.item + 1 << " col " << c.col;
    EXPECT_EQ(grid.Cell(c.col, c.item + 1), c.text);
  }
}

TEST(Stringgrid, DumpLengthsGiveTheRowsOfTheViewRule) {
  TTestWindow window;
  TStringGrid grid(window.Handle(), 0, 0, 632, 300);
  grid.SetColCount(17);
  struct Case {
    int32_t length;
    int rows;
    const char* lastAddress;  // column 0 of the last data row
  } cases[] = {{16, 3, "000e0000"}, {17, 3, "000e0010"}, {-1, 2, ""}, {0, 2, ""}};
  for (const Case& c : cases) {
    grid.ShowHexDump(Counting(0x000e0000, 1 << 30), 0x000e0000, c.length);
    EXPECT_EQ(grid.RowCount(), c.rows) << c.length;
    EXPECT_EQ(ListViewItemCount(grid.ListView()), c.rows - 1);
    EXPECT_EQ(ListViewText(grid.ListView(), c.length > 16 ? 1 : 0, 0), c.lastAddress) << c.length;
  }
  // Row 2 of a 17-byte dump holds one byte.
  grid.ShowHexDump(Counting(0, 1 << 30), 0, 17);
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 1), "10");
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 2), "");
}

TEST(Stringgrid, StoredCellsAfterADumpAndTheHeaderRow) {
  TTestWindow window;
  TStringGrid grid(window.Handle(), 0, 0, 632, 300);
  grid.SetColCount(17);
  grid.ShowHexDump(Counting(0, 1 << 30), 0, 0xB0000);
  // A parameter table replaces the dump: blank rows, then cells.
  grid.SetColCount(5);
  grid.SetRowCount(2);
  EXPECT_FALSE(grid.ShowsHexDump());
  EXPECT_EQ(ListViewItemCount(grid.ListView()), 1);
  EXPECT_EQ(ListViewText(grid.ListView(), 0, 0), "");
  const std::vector<std::string> headers = {"Par. No.", "Description", "File", "Old", "New"};
  for (int c = 0; c < 5; ++c) grid.SetCell(c, 0, headers[c]);
  grid.SetRowCount(3);
  grid.SetCell(0, 2, "17");
  grid.SetCell(1, 2, "Gr\xF8n v\xE6gt");  // Latin-1 from the file, shown as such
  for (int c = 0; c < 5; ++c) EXPECT_EQ(ListViewColumnText(grid.ListView(), c), headers[c]);
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 0), "17");
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 1), "Gr\xF8n v\xE6gt");
  EXPECT_EQ(ListViewText(grid.ListView(), 0, 0), "");

  // A cell written into a dump keeps the dump's other cells.
  grid.SetColCount(17);
  grid.ShowHexDump(Counting(0, 1 << 30), 0, 32);
  grid.SetCell(0, 0, "Main");
  EXPECT_TRUE(grid.ShowsHexDump());
  grid.SetCell(3, 2, "zz");
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 3), "zz");
  EXPECT_EQ(ListViewText(grid.ListView(), 1, 4), "13");
  EXPECT_EQ(ListViewColumnText(grid.ListView(), 0), "Main");
}

// The run history's rows: asked for as they come into view, 10,000 of them;
// a row count below two keeps the blank row of an empty grid.
TEST(Stringgrid, RowsWorkedOutOnDemand) {
  TTestWindow window;
  TStringGrid grid(window.Handle(), 0, 0, 992, 300);
  grid.Layout({{150, "Time"}, {64, "Port"}}, 2);
  int asked = 0;
  grid.ShowRows(10001, [&asked](int col, int row) {
    ++asked;
    return (col == 0 ? "run " : "COM") + std::to_string(row);
  });
  PumpMessages();
  EXPECT_EQ(grid.RowCount(), 10001);
  EXPECT_EQ(ListViewItemCount(grid.ListView()), 10000);
  EXPECT_LT(asked, 1000) << "only the rows in sight";
  EXPECT_EQ(ListViewColumnText(grid.ListView(), 0), "Time");
  EXPECT_EQ(ListViewText(grid.ListView(), 0, 0), "run 1");
  EXPECT_EQ(ListViewText(grid.ListView(), 9999, 1), "COM10000");
  EXPECT_EQ(grid.Cell(1, 5000), "COM5000");
  // A table after it: blank stored rows.
  grid.SetRowCount(2);
  EXPECT_EQ(ListViewText(grid.ListView(), 0, 0), "");
}

TEST(Memo, SharedLinesAndAppendedLinesAreShownInOrder) {
  TTestWindow window;
  TMemo memo(window.Handle(), 16, 184, 337, 489);
  auto lines = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 45068; ++i) lines->push_back(":10000000" + std::to_string(i));
  memo.ShowLines(lines);
  EXPECT_EQ(ListViewItemCount(memo.ListView()), 45068);
  EXPECT_EQ(ListViewText(memo.ListView(), 0, 0), ":100000000");
  EXPECT_EQ(ListViewText(memo.ListView(), 45067, 0), ":1000000045067");
  // Shared, not copied: the memo holds the caller's vector.
  EXPECT_EQ(lines.use_count(), 2);

  memo.Clear();
  EXPECT_EQ(ListViewItemCount(memo.ListView()), 0);
  EXPECT_EQ(lines.use_count(), 1);
  memo.Append({"P001 Weight 12.5", "caf\xE9"});
  memo.Append({"third"});
  EXPECT_EQ(ListViewItemCount(memo.ListView()), 3);
  EXPECT_EQ(ListViewText(memo.ListView(), 1, 0), "caf\xE9");
  EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"P001 Weight 12.5", "caf\xE9", "third"}));
}

TEST(Progressbar, TextAndFillArePaintedReadably) {
  TTestWindow window;
  TProgressBar bar(window.Handle(), 64, 162, 944, 19);
  bar.SetRange(0, 100);
  bar.SetPosition(50);
  bar.SetText("Failed");
  bar.SetFill(RGB(0xC0, 0x1C, 0x28));
  EXPECT_EQ(WindowText(bar.Bar()), "Failed");
  EXPECT_EQ(bar.Position(), 50);
  UpdateWindow(window.Handle());
  RECT client;
  GetClientRect(bar.Bar(), &client);
  // Left of the middle the fill, right of it the background (away from the text).
  EXPECT_EQ(PaintedPixel(bar.Bar(), 4, client.bottom / 2), RGB(0xC0, 0x1C, 0x28));
  EXPECT_NE(PaintedPixel(bar.Bar(), client.right - 4, client.bottom / 2), RGB(0xC0, 0x1C, 0x28));

  struct Case {
    COLORREF fill, text;
  } cases[] = {{RGB(0xC0, 0x1C, 0x28), RGB(255, 255, 255)},
               {RGB(0x40, 0x40, 0x40), RGB(255, 255, 255)},
               {RGB(0xA0, 0xA0, 0xA0), RGB(0, 0, 0)},
               {RGB(0xF0, 0xF0, 0xF0), RGB(0, 0, 0)},
               {RGB(0x00, 0x00, 0x80), RGB(255, 255, 255)}};
  for (const Case& c : cases) EXPECT_EQ(ReadableTextOn(c.fill), c.text) << std::hex << c.fill;
}

TEST(Wintext, ValidUtf8IsShownAsUtf8AndAnythingElseAsLatin1) {
  struct Case {
    const char* text;
    std::wstring shown;
  } cases[] = {
      {"Ready for download", L"Ready for download"},
      {"whole run 23% \xC2\xB7 4 min left", L"whole run 23% \u00B7 4 min left"},  // UTF-8
      {"whole run 23% \xB7 4 min left", L"whole run 23% \u00B7 4 min left"},      // Latin-1
      {"Gr\xF8n", L"Gr\u00F8n"},
      {"\xC3", L"\u00C3"},                 // a lead byte cut short
      {"\xC0\x80", L"\u00C0\u0080"},      // an overlong NUL is no UTF-8
      {"\xF0\x9F\x98\x80", L"\U0001F600"},  // beyond the 16-bit plane
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToWide(c.text), c.shown) << c.text;
}

}  // namespace
