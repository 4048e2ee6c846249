// The forms' tables: each control named once and wired to a handler of its
// kind, the menu bar's rows, how controls follow the frame's size, where the
// windows open, and the recording side refusing a name that no table has.
#include <gtest/gtest-spi.h>

#include <set>
#include <string>
#include <vector>

#include "desk/Barcolours.h"
#include "desk/Fdlgconfig.h"
#include "desk/Form.h"
#include "desk/Framerunhistory.h"
#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "desk/Frametooltotalhex.h"
#include "desk/Windowplace.h"
#include "tests/desk/Deskfixture.h"

namespace {

// A button runs a click, a combo box or radio group the entry chosen; the
// others take no event.
void ExpectWired(const TForm& form) {
  SCOPED_TRACE(form.Name);
  std::set<std::string> names;
  for (const TControlRow& row : form.Controls) {
    SCOPED_TRACE(row.Name);
    EXPECT_TRUE(names.insert(row.Name).second) << "named twice";
    const bool clicks = row.Kind == TControlKind::Button;
    const bool chooses = row.Kind == TControlKind::ComboBox || row.Kind == TControlKind::RadioGroup;
    EXPECT_EQ(static_cast<bool>(row.Click), clicks);
    EXPECT_EQ(static_cast<bool>(row.Change), chooses);
    EXPECT_GT(row.Bounds.Left + row.Bounds.Top, 0) << "placed in the form";
  }
}

}  // namespace

TEST_F(DeskTest, EachFormNamesItsControlsOnceAndWiresEachToAHandler) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\nTOOLMENU=1\r\n");
  ExpectWired(SerSwDlForm(DownloadView()));
  Form->MITotalHexFileClick();
  ExpectWired(TotalHexForm(ToolView()));
  Form->MIViewRunHistoryClick();
  ExpectWired(RunHistoryForm(*dynamic_cast<TFrRunHistory*>(Form->CurrentView())));
  Form->SelectConnection(0, false, true);
  ASSERT_TRUE(WaitForRestart());
  ExpectWired(StartForm(StartView()));
  TDlgConfigData record(Form->Config);
  TDlgConfig dialog(record);
  ExpectWired(ConfigForm(dialog));
}

TEST_F(DeskTest, TheMenuBarHoldsEachItemOnceInAMenuOfTheBarWithOpenNeverShown) {
  Start();
  const std::vector<TMenuRow> rows = Form->MenuRows();
  std::set<std::string> names, menus, shortcuts;
  for (const TMenuRow& row : rows) {
    SCOPED_TRACE(row.Name);
    if (!row.Name.empty()) {
      EXPECT_TRUE(names.insert(row.Name).second) << "named twice";
    }
    if (row.Menu.empty()) {
      menus.insert(row.Name);
      continue;
    }
    EXPECT_TRUE(menus.count(row.Menu)) << "its menu comes before it";
    if (!row.Shortcut.empty()) {
      EXPECT_TRUE(shortcuts.insert(row.Shortcut).second) << "a shortcut used twice";
    }
    if (!row.Name.empty() && row.Name != "MIFileOpen") {
      EXPECT_TRUE(row.Click) << "an item that does nothing";
    }
  }
  const TMenuRow* open = FindMenuRow(rows, "MIFileOpen");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->Has(HiddenAtDesign));
  EXPECT_FALSE(open->Click);
  EXPECT_FALSE(Menus()["MIFileOpen"].Visible);
  EXPECT_FALSE(Form->MenuVisible("MIFileOpen"));
}

TEST_F(DeskTest, ANameNoTableHasFailsTheTest) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\n");
  TRecordingSide& view = View();
  EXPECT_NONFATAL_FAILURE(view.SetText("bOpne", "Open"), "has no control \"bOpne\"");
  EXPECT_NONFATAL_FAILURE(view.SetVisible("pbProgres", true), "has no control \"pbProgres\"");
  EXPECT_NONFATAL_FAILURE((void)view["eFilename"].Text, "has no control \"eFilename\"");
  EXPECT_NONFATAL_FAILURE(view.Click("bSave"), "has no control \"bSave\"");
  EXPECT_NONFATAL_FAILURE(Form->SetMenuVisible("MIViewSwdl", false), "has no item \"MIViewSwdl\"");
  EXPECT_NONFATAL_FAILURE((void)Menus()["mITool"].Visible, "has no item \"mITool\"");
}

struct FitCase {
  const char* Control;
  int FrameWidth, FrameHeight;
  TRect Bounds;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

// The download view's memo reaches the frame's bottom, its grid fills the
// rest beside the memo and its bar runs across; the tool's memo keeps its
// size.
TEST_P(FitTest, ControlsFollowTheFrame) {
  const FitCase& c = GetParam();
  TForm form;
  form.Controls = {FormRow::Memo("mHexFile", {16, 184, 337, 489}, {.ToBottom = true}),
                   FormRow::Grid("sgBinData", {376, 184, 632, 489}, 17,
                                 {.ToRight = true, .ToBottom = true, .Beside = "mHexFile"}),
                   FormRow::ProgressBar("pbProgress", {64, 162, 944, 19}, {.ToRight = true}),
                   FormRow::Memo("mTool", {16, 208, 337, 465}),
                   FormRow::Grid("sgTool", {376, 208, 632, 465}, 17,
                                 {.ToRight = true, .ToBottom = true, .Beside = "mTool"})};
  const TRect r = FittedBounds(form, *FormControl(form, c.Control), c.FrameWidth, c.FrameHeight);
  EXPECT_EQ(r.Left, c.Bounds.Left);
  EXPECT_EQ(r.Top, c.Bounds.Top);
  EXPECT_EQ(r.Width, c.Bounds.Width);
  EXPECT_EQ(r.Height, c.Bounds.Height);
}

INSTANTIATE_TEST_SUITE_P(Frames, FitTest,
                         ::testing::Values(FitCase{"mHexFile", 1024, 690, {16, 184, 337, 490}},
                                           FitCase{"mHexFile", 1280, 900, {16, 184, 337, 700}},
                                           // grid left = memo width + 32, width = frame - memo width - 48
                                           FitCase{"sgBinData", 1024, 690, {369, 184, 639, 490}},
                                           FitCase{"sgBinData", 1280, 900, {369, 184, 895, 700}},
                                           FitCase{"pbProgress", 1280, 900, {64, 162, 1200, 19}},
                                           FitCase{"mTool", 1280, 900, {16, 208, 337, 465}},
                                           FitCase{"sgTool", 1280, 900, {369, 208, 895, 676}}));

TEST(WindowPlaceTest, CentredFiveAboveTheMiddleAndNeverOffTheTopOrLeft) {
  struct Case {
    int ScreenWidth, ScreenHeight, Width, Height;
    int Left, Top;
  } cases[] = {
      {1280, 1024, 1024, 768, 128, 123},
      {1281, 1025, 1024, 768, 128, 123},  // halves rounded toward zero
      {800, 600, 1024, 768, 7, 9},        // larger than the screen: where it was
      {1024, 777, 1024, 768, 0, 0},       // a top of -0.5 rounds to 0 and is taken
  };
  for (const Case& c : cases) {
    const TWindowPlace p = CentredOnScreen(c.ScreenWidth, c.ScreenHeight, c.Width, c.Height, 7, 9);
    EXPECT_EQ(p.Left, c.Left) << c.ScreenWidth << "x" << c.ScreenHeight;
    EXPECT_EQ(p.Top, c.Top) << c.ScreenWidth << "x" << c.ScreenHeight;
  }
}

TEST(BarColoursTest, TheTextOnAFillIsBlackOrWhiteWhicheverStandsOutMore) {
  const auto white = [](TColour c) { return c.Red == 255 && c.Green == 255 && c.Blue == 255; };
  EXPECT_TRUE(white(ReadableTextOn(FailedBarColour)));
  EXPECT_TRUE(white(ReadableTextOn({0, 0, 0})));
  EXPECT_TRUE(white(ReadableTextOn({0x60, 0x60, 0x60})));
  EXPECT_FALSE(white(ReadableTextOn({0x80, 0x80, 0x80})));
  EXPECT_FALSE(white(ReadableTextOn({255, 255, 255})));
}
