// A view's panel draws the seam's calls on its controls by form name: texts,
// visible and enabled, hints, grid layouts and dumps, memo lines, the
// progress bar and its look. Read back through the native controls.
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
#include "win/Viewpanel.h"
#include "win/Wintext.h"

namespace {

// A form with a control of each kind the seam draws on.
TForm TestForm(int& clicks) {
  using namespace FormRow;
  TForm form;
  form.Name = "Test";
  form.Width = 1024;
  form.Height = 690;
  form.Controls = {
      Label("LState", "State:", 16, 140),
      ReadOnlyEdit("eState", 64, 136, 289),
      Button("bDownload", "Download", {456, 136, 129, 25}, [&clicks] { ++clicks; }),
      ComboBox("cbOperation", 104, 40, 257, [](int) {}),
      ProgressBar("pbProgress", {64, 162, 944, 19}, {}, HiddenAtDesign),
      Memo("mHexFile", {16, 184, 337, 489}),
      Grid("sgBinData", {376, 184, 632, 489}, 17),
  };
  return form;
}

class ViewpanelTest : public ::testing::Test {
 protected:
  // IsWindowVisible on a control is true only while its parents are visible too, so the panel is
  // shown before any test reads a control's visibility.
  void SetUp() override { ShowWindow(Panel.Handle(), SW_SHOW); }
  TTestWindow Window;
  int Clicks = 0;
  // Members are built in declaration order, so Clicks is already zero when TestForm hands the
  // Download button a lambda holding a reference to it.
  TViewPanel Panel{Window.Handle(), TestForm(Clicks)};
  // Looks up a control's handle by its form name, so each expectation reads the native control the
  // seam call was meant for.
  HWND Named(const std::string& name) { return Panel.Controls().Find(name); }
};

TEST_F(ViewpanelTest, TextsVisibilityEnablingAndHintsGoToTheNamedControls) {
  Panel.SetText("bDownload", "Abort");
  Panel.SetText("eState", "Download done. Ready for new download");
  Panel.SetEnabled("bDownload", false);
  Panel.SetVisible("LState", false);
  Panel.SetItems("cbOperation", {"None", "Software Download - K7310"});
  // Index 1 picks the second of the two items just set, which CB_GETCURSEL then returns.
  Panel.SetItemIndex("cbOperation", 1);
  EXPECT_EQ(WindowText(Named("bDownload")), "Abort");
  EXPECT_EQ(WindowText(Named("eState")), "Download done. Ready for new download");
  EXPECT_FALSE(IsWindowEnabled(Named("bDownload")));
  EXPECT_FALSE(IsWindowVisible(Named("LState")));
  EXPECT_EQ(SendMessageA(Named("cbOperation"), CB_GETCURSEL, 0, 0), 1);

  // A click on a disabled button reaches nobody; enabled, its handler.
  SendMessageA(Named("bDownload"), BM_CLICK, 0, 0);
  // The click count is still zero while the button is disabled; after re-enabling it, the same
  // message reaches the handler once.
  EXPECT_EQ(Clicks, 0);
  Panel.SetEnabled("bDownload", true);
  SendMessageA(Named("bDownload"), BM_CLICK, 0, 0);
  EXPECT_EQ(Clicks, 1);

  // The hint: one tool for the field, its text replaced, then gone.
  HWND tip = Panel.HintWindow();
  Panel.SetHint("eState", "the whole state text");
  Panel.SetHint("eState", "another state text");
  // Two hints for the same field leave one tool, so the second call replaces the text rather than
  // adding a tool.
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  wchar_t text[128] = {};
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = Panel.Handle();
  // The tool is looked up by the panel's handle as owner and the field's handle as id; the 128
  // passed below is the buffer's size in characters.
  tool.uId = reinterpret_cast<UINT_PTR>(Named("eState"));
  tool.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(WideToLatin1(text), "another state text");
  Panel.SetHint("eState", "");
  // An empty hint removes the field's tool.
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(ViewpanelTest, GridLayoutsOfEachKindAndADumpInTheirPlace) {
  HWND list = Panel.Grid("sgBinData")->ListView();
  Panel.GridLayout("sgBinData", {{100, "Par. No."}, {300, "Description"}, {60, "File"}, {60, "Old"}, {60, "New"}}, 2);
  // Grid row 0 is the column header, so a row count of 3 gives two list items, and cell row 2
  // lands on list item 1.
  Panel.GridSetRowCount("sgBinData", 3);
  Panel.GridSetCell("sgBinData", 0, 2, "17");
  EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(list)), 5);
  EXPECT_EQ(ListViewColumnText(list, 1), "Description");
  // Column widths are scaled by the grid, so the width is compared with Scaled(300), not 300.
  EXPECT_EQ(ListViewColumnWidth(list, 1), Panel.Grid("sgBinData")->Scaled(300));
  EXPECT_EQ(ListViewItemCount(list), 2);
  EXPECT_EQ(ListViewText(list, 1, 0), "17");

  // The hex dump layout blanks the table, then the dump fills it.
  std::vector<TGridColumn> dump = {{64, ""}};
  // Titles the sixteen byte columns, e.g. c = 12 gives "0" + 'c' = "0c", after a 64-wide untitled
  // address column.
  for (int c = 0; c < 16; ++c) dump.push_back({32, c < 10 ? "0" + std::to_string(c) : std::string("0") + char('a' + c - 10)});
  Panel.GridLayout("sgBinData", dump, 2);
  // The new layout empties the table, so the "17" set earlier is gone.
  EXPECT_EQ(ListViewText(list, 0, 0), "");
  // The reader returns each address's low byte; the row for 0x000e0000 shows the address as eight
  // lowercase hex digits, and its last column holds the byte at 0x000e000f, which is 0x0f.
  Panel.GridShowHexDump("sgBinData", [](int32_t a) { return a & 0xFF; }, 0x000e0000, 16);
  // Row 0 is the header, so this renames column 0 instead of writing a data cell.
  Panel.GridSetCell("sgBinData", 0, 0, "Main");
  EXPECT_EQ(ListViewItemCount(list), 2);
  EXPECT_EQ(ListViewText(list, 0, 0), "000e0000");
  EXPECT_EQ(ListViewText(list, 0, 16), "0f");
  EXPECT_EQ(ListViewColumnText(list, 0), "Main");
  EXPECT_EQ(ListViewColumnText(list, 16), "0f");
}

TEST_F(ViewpanelTest, MemoLinesSharedAppendedAndCleared) {
  HWND list = Panel.Memo("mHexFile")->ListView();
  auto lines = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{":020000040800F2", ":00000001FF"});
  // The memo takes the lines as a shared, constant vector; the appended line follows them at index
  // 2.
  Panel.MemoShowLines("mHexFile", lines);
  Panel.MemoAppend("mHexFile", {"P001"});
  EXPECT_EQ(ListViewItemCount(list), 3);
  EXPECT_EQ(ListViewText(list, 2, 0), "P001");
  Panel.MemoClear("mHexFile");
  EXPECT_EQ(ListViewItemCount(list), 0);
}

TEST_F(ViewpanelTest, TheBarShowsItsStateAndItsLookInItsColour) {
  TProgressBar& bar = *Panel.Bar("pbProgress");
  // The bar is hidden at design, so it stays invisible until a state shows it.
  EXPECT_FALSE(IsWindowVisible(bar.Handle()));
  struct Case {
    TBarLook look;
    COLORREF fill;
  } cases[] = {{TBarLook::Running, GetSysColor(COLOR_HIGHLIGHT)},
               {TBarLook::Failed, RGB(0xC0, 0x1C, 0x28)},
               {TBarLook::Stopped, GetSysColor(COLOR_3DSHADOW)}};
  for (const Case& c : cases) {
    TBarState state;
    state.Visible = true;
    state.Minimum = 0;
    state.Maximum = 200;
    state.Value = 150;
    state.Text = "Main processor: writing 75% \xB7 whole run 20%";
    state.Look = c.look;
    Panel.ShowBar("pbProgress", state);
    EXPECT_TRUE(IsWindowVisible(bar.Handle()));
    EXPECT_EQ(bar.Position(), 150);
    EXPECT_EQ(bar.Text(), state.Text);
    // Value 150 of 0 to 200 fills most of the bar, so pixel (3, 3) lies in the fill, whose colour
    // the look sets; the streamed number names the failing look.
    EXPECT_EQ(PaintedPixel(bar.Bar(), 3, 3), c.fill) << static_cast<int>(c.look);
  }
  // A default state hides the bar again.
  Panel.ShowBar("pbProgress", TBarState{});
  EXPECT_FALSE(IsWindowVisible(bar.Handle()));
}

TEST_F(ViewpanelTest, AControlTheViewDoesNotHaveIsAnError) {
  // Each kind of lookup throws for a name the form lacks.
  EXPECT_THROW(Panel.MemoClear("mNoSuchMemo"), std::logic_error);
  EXPECT_THROW(Panel.GridSetRowCount("sgNoSuchGrid", 2), std::logic_error);
  EXPECT_THROW(Panel.ShowBar("pbNoSuchBar", TBarState{}), std::logic_error);
}

}  // namespace
