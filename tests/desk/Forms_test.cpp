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
#include "desk/Framedevice.h"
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
    const bool chooses = row.Kind == TControlKind::ComboBox || row.Kind == TControlKind::RadioGroup ||
                         row.Kind == TControlKind::CheckBox;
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
  Form->MIViewDeviceClick();
  ExpectWired(DeviceCheckForm(*dynamic_cast<TFrDevice*>(Form->CurrentView())));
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

// A toolkit's measure for the arithmetic: 7 pixels a character, with 20
// for a combo box's frame and button and 8 for an edit's frame.
int WideFontNeed(const TControlRow& row, const std::string& text) {
  const int chrome = row.Kind == TControlKind::ComboBox ? 20 : row.Kind == TControlKind::ReadOnlyEdit ? 8 : 0;
  return 7 * static_cast<int>(text.size()) + chrome;
}

// A label's text in a wider font pushes the controls after it (both of a
// column alike), a control widens for the longest text it shows, and what
// gives way keeps its design size until the frame is smaller.
TEST(FitTextTest, ControlsMakeRoomForTheTextsOfTheToolkitsFont) {
  TForm form;
  form.Width = 600;
  form.Height = 400;
  form.Controls = {
      FormRow::Label("lLong", "Connection type:", 16, 12),  // 16 characters: 112 pixels
      FormRow::Label("lShort", "Port:", 16, 44),
      FormRow::ComboBox("cbFirst", 104, 8, 100, [](int) {}, {.After = "lLong"}),
      FormRow::ComboBox("cbSecond", 104, 40, 100, [](int) {}, {.After = "lLong"}),
      FormRow::ComboBox("cbRoomy", 200, 72, 100, [](int) {}, {.After = "lShort"}),
      FormRow::ShowingInFull(FormRow::ReadOnlyEdit("eUnit", 300, 8, 100), {"Main processor", "Loadcell communication"}),
      FormRow::ShowingInFull(FormRow::ReadOnlyEdit("eWide", 300, 40, 200), {"Display"}),
      FormRow::Memo("mKept", {16, 120, 300, 250}, {.GivesWay = true}),
      FormRow::ProgressBar("pbAcross", {64, 100, 500, 19}, {.ToRight = true}),
  };
  struct Case {
    const char* Control;
    int FrameWidth, FrameHeight;
    TRect Bounds;
  } cases[] = {
      {"cbFirst", 600, 400, {16 + 112 + LabelGap, 8, 100, EditHeight}},
      {"cbSecond", 600, 400, {16 + 112 + LabelGap, 40, 100, EditHeight}},
      {"cbRoomy", 600, 400, {200, 72, 100, EditHeight}},       // room enough after "Port:"
      {"eUnit", 600, 400, {300, 8, 22 * 7 + 8, EditHeight}},    // "Loadcell communication"
      {"eWide", 600, 400, {300, 40, 200, EditHeight}},          // never narrower than designed
      {"mKept", 600, 400, {16, 120, 300, 250}},
      {"mKept", 250, 300, {16, 120, 218, 164}},
      {"pbAcross", 60, 400, {64, 100, 0, 19}},                  // never below nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + " in " + std::to_string(c.FrameWidth) + "x" + std::to_string(c.FrameHeight));
    const TRect r = FittedBounds(form, *FormControl(form, c.Control), c.FrameWidth, c.FrameHeight, WideFontNeed);
    EXPECT_EQ(r.Left, c.Bounds.Left);
    EXPECT_EQ(r.Top, c.Bounds.Top);
    EXPECT_EQ(r.Width, c.Bounds.Width);
    EXPECT_EQ(r.Height, c.Bounds.Height);
  }
  // Without a measure, the design as it stands.
  EXPECT_EQ(FittedBounds(form, *FormControl(form, "cbFirst"), 600, 400).Left, 104);
  EXPECT_EQ(FittedBounds(form, *FormControl(form, "eUnit"), 600, 400).Width, 100);
  // The room the controls need: eWide's right edge, the top of the memo
  // that gives way.
  const TRect extent = ControlsExtent(form, WideFontNeed);
  EXPECT_EQ(extent.Width, 300 + 200 + FrameMargin);
  EXPECT_EQ(extent.Height, 120 + FrameMargin);
}

// The download view's table in a wider font: both combo boxes after
// "Connection type:", the operation's shows its longest name, the unit's
// edit "Loadcell communication".
TEST_F(DeskTest, TheDownloadViewsTextsFitInAWiderFont) {
  Start("[CONFIG]\r\nCONNECTION=Serial\r\n");
  const TForm form = SerSwDlForm(DownloadView());
  const auto bounds = [&form](const char* name) { return FittedBounds(form, *FormControl(form, name), 1024, 690, WideFontNeed); };
  const int after = 16 + 7 * static_cast<int>(std::string("Connection type:").size()) + LabelGap;
  EXPECT_EQ(bounds("cbConnectionType").Left, after);
  EXPECT_EQ(bounds("cbOperation").Left, after);
  EXPECT_EQ(bounds("cbOperation").Width,
            7 * static_cast<int>(std::string("Parameters from device to PC - DOWNLOAD").size()) + 20);
  EXPECT_EQ(bounds("EUnit").Width, 7 * static_cast<int>(std::string("Loadcell communication").size()) + 8);
  // The start view's and the settings dialog's columns alike.
  Form->SelectConnection(0, false, true);
  ASSERT_TRUE(WaitForRestart());
  const TForm start = StartForm(StartView());
  EXPECT_EQ(FittedBounds(start, *FormControl(start, "cbConnectionType"), 892, 646, WideFontNeed).Left, after);
  TDlgConfigData record(Form->Config);
  TDlgConfig dialog(record);
  const TForm config = ConfigForm(dialog);
  for (const char* combo : {"cbMode", "cbPort"})
    EXPECT_EQ(FittedBounds(config, *FormControl(config, combo), 862, 606, WideFontNeed).Left, 32 + 5 * 7 + LabelGap)
        << combo << ": after \"Mode:\"";
}

TEST(WindowPlaceTest, AWindowNeverExceedsTheWorkArea) {
  struct Case {
    const char* What;
    TScreenRect Work;
    int Width, Height, MinWidth, MinHeight;
    TScreenRect Placed;
  } cases[] = {
      {"fits: centred as designed", {0, 0, 1280, 1024}, 862, 606, 0, 0, {209, 204, 862, 606}},
      {"the settings dialog at 144 DPI", {0, 0, 1280, 1024}, 1293, 909, 869, 909, {0, 52, 1280, 909}},
      {"the main window at 144 DPI", {0, 0, 1280, 984}, 1536, 1152, 0, 0, {0, 0, 1280, 984}},
      {"a task bar on the left", {48, 0, 1232, 1024}, 1024, 768, 0, 0, {152, 123, 1024, 768}},
      {"no smaller than it needs", {0, 0, 800, 600}, 1293, 909, 869, 909, {0, 0, 869, 909}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TScreenRect r = PlacedInWorkArea(c.Work, c.Width, c.Height, c.MinWidth, c.MinHeight);
    EXPECT_EQ(r.Left, c.Placed.Left);
    EXPECT_EQ(r.Top, c.Placed.Top);
    EXPECT_EQ(r.Width, c.Placed.Width);
    EXPECT_EQ(r.Height, c.Placed.Height);
  }
}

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
