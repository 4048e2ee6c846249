// The Win32 control toolkit the forms are built with: each kind of control
// is made of the system's own class at its design place scaled to the DPI,
// found by its form name, and forwards the user's input to its handler
// (and nothing when the program sets a value itself).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/windows/gui/Winwidgets.h"
#include "win/Controls.h"
#include "win/Dpi.h"

namespace {

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    Window = MakeTestWindow(&Current);
    Font = MakeMessageFont(96);
  }
  void TearDown() override {
    Current = nullptr;
    DestroyWindow(Window);
    DeleteObject(Font);
  }
  std::string ClassOf(HWND window) {
    char name[64];
    GetClassNameA(window, name, sizeof(name));
    return name;
  }

  TControls* Current = nullptr;
  HWND Window = nullptr;
  HFONT Font = nullptr;
};

TEST_F(ControlsTest, EachKindIsTheSystemsOwnControlAtItsDesignPlaceScaledToTheDpi) {
  struct Case {
    int Dpi;
    int Left, Top, Width, Height;  // expected, device pixels
  };
  for (const Case& c : {Case{96, 72, 44, 81, 25}, Case{144, 108, 66, 122, 38}}) {
    SCOPED_TRACE(c.Dpi);
    TControls controls(Window, c.Dpi, Font);
    controls.Button("BOk", "&Apply", 72, 44, 81, 25, [] {});
    controls.ReadOnlyEdit("eFileName", 72, 44, 81);
    controls.ComboBox("cbPort", 72, 44, 81, [](int) {});
    controls.GroupBox("gbBox", "Box", 72, 44, 81, 25);
    controls.Label("LMode", "Mode:", 72, 44);
    const struct {
      const char* Name;
      const char* Class;
    } kinds[] = {{"BOk", "Button"}, {"eFileName", "Edit"}, {"cbPort", "ComboBox"}, {"gbBox", "Button"},
                 {"LMode", "Static"}};
    for (const auto& kind : kinds) {
      HWND control = Control(Window, kind.Name);
      EXPECT_EQ(control, controls.Find(kind.Name));
      EXPECT_EQ(ControlName(control), kind.Name);
      EXPECT_STRCASEEQ(ClassOf(control).c_str(), kind.Class) << kind.Name;
      const RECT r = BoundsInParent(control);
      EXPECT_EQ(r.left, c.Left) << kind.Name;
      EXPECT_EQ(r.top, c.Top) << kind.Name;
    }
    const RECT button = BoundsInParent(controls.Find("BOk"));
    EXPECT_EQ(button.right - button.left, c.Width);
    EXPECT_EQ(button.bottom - button.top, c.Height);
    EXPECT_EQ(TextOf(controls.Find("BOk")), "&Apply");
    EXPECT_NE(GetWindowLongA(controls.Find("eFileName"), GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(GetWindowLongA(controls.Find("cbPort"), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(controls.Find("LMode"), WM_GETFONT, 0, 0)), Font);
  }
}

TEST_F(ControlsTest, AButtonRunsItsHandlerOnAClickButNotWhileDisabled) {
  TControls controls(Window, 96, Font);
  Current = &controls;
  int clicks = 0;
  controls.Button("bOpen", "Open", 10, 10, 75, 25, [&] { ++clicks; });
  Click(Control(Window, "bOpen"));
  EXPECT_EQ(clicks, 1);
  controls.SetEnabled("bOpen", false);
  EXPECT_FALSE(controls.IsEnabled("bOpen"));
  Click(Control(Window, "bOpen"));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, AComboBoxReportsTheIndexTheUserPicksButNotOneSetInCode) {
  TControls controls(Window, 96, Font);
  Current = &controls;
  std::vector<int> picked;
  controls.ComboBox("cbMode", 72, 12, 144, [&](int index) { picked.push_back(index); });
  controls.SetItems("cbMode", {"None", "Serial"});
  EXPECT_EQ(controls.ItemIndex("cbMode"), -1);
  controls.SetItemIndex("cbMode", 1);
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(controls.Text("cbMode"), "Serial");
  Pick(Control(Window, "cbMode"), 0);
  EXPECT_EQ(picked, std::vector<int>{0});
  EXPECT_EQ(ComboItems(Control(Window, "cbMode")), (std::vector<std::string>{"None", "Serial"}));
  controls.SetItems("cbMode", {"COM1"});
  EXPECT_EQ(controls.Items("cbMode"), std::vector<std::string>{"COM1"});
  EXPECT_EQ(controls.ItemIndex("cbMode"), -1) << "new items: nothing selected";
}

// The list dropped open, the arrow key passes over an entry, and the list
// is given up with a click outside it: the box shows what it showed, and
// so no choice reaches the logic. However the list closes (Escape leaves
// the entry passed over on Wine), the logic hears what the closed box shows.
TEST_F(ControlsTest, AnEntryPassedOverInTheDroppedListAndGivenUpIsNoChoice) {
  ShowWindow(Window, SW_SHOWNA);
  TControls controls(Window, 96, Font);
  Current = &controls;
  std::vector<int> picked;
  controls.ComboBox("cbMode", 72, 12, 144, [&](int index) { picked.push_back(index); });
  controls.SetItems("cbMode", {"None", "Serial"});
  HWND box = Control(Window, "cbMode");
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(box, &info));

  struct Case {
    const char* Name;
    std::function<void()> Close;
    int Shown;  // -1: as the system keeps it
  };
  const Case cases[] = {
      {"click outside the list",
       [&] { SendMessageA(info.hwndList, WM_LBUTTONDOWN, 0, MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(-20))); },
       0},
      {"Escape", [&] { SendMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0); }, -1},
      {"Enter", [&] { SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    picked.clear();
    controls.SetItemIndex("cbMode", 0);
    SendMessageA(box, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(box, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(box, CB_GETCURSEL, 0, 0), 1) << "the dropped list moved to Serial";
    EXPECT_TRUE(picked.empty()) << "passing over an entry chooses nothing";
    c.Close();
    EXPECT_FALSE(SendMessageA(box, CB_GETDROPPEDSTATE, 0, 0));
    const int shown = static_cast<int>(SendMessageA(box, CB_GETCURSEL, 0, 0));
    if (c.Shown >= 0) {
      EXPECT_EQ(shown, c.Shown);
    }
    EXPECT_EQ(picked, shown == 0 ? std::vector<int>{} : std::vector<int>{shown}) << "the logic hears what the box shows";
    EXPECT_EQ(controls.ItemIndex("cbMode"), shown);
  }
  // On the closed box the arrow key chooses at once, as a pick does.
  picked.clear();
  controls.SetItemIndex("cbMode", 0);
  SetFocus(box);
  SendMessageA(box, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(picked, std::vector<int>{1});
  ShowWindow(Window, SW_HIDE);
}

TEST_F(ControlsTest, ARadioGroupChecksTheClickedItemBeforeItsHandlerAndCanHoldNone) {
  TControls controls(Window, 96, Font);
  Current = &controls;
  std::vector<int> clicked;
  int indexSeen = -2;
  controls.RadioGroup("rgDisplay", "Display", 10, 6, 185, 187, [&](int index) {
    clicked.push_back(index);
    indexSeen = controls.ItemIndex("rgDisplay");
  });
  controls.SetItems("rgDisplay", {"Main", "Display", "Loadcell communication", "Ethernet", "Total"});
  EXPECT_EQ(controls.Items("rgDisplay").size(), 5u);
  EXPECT_EQ(controls.ItemIndex("rgDisplay"), -1);

  std::vector<HWND> items;
  EnumChildWindows(
      Window,
      [](HWND w, LPARAM p) {
        if (ControlName(w) == "rgDisplay" && (GetWindowLongA(w, GWL_STYLE) & 0xF) == BS_RADIOBUTTON)
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&items));
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(TextOf(items[4]), "Total");
  // Inside the box, one below the other.
  const RECT box = BoundsInParent(controls.Find("rgDisplay"));
  for (size_t i = 0; i < items.size(); ++i) {
    const RECT r = BoundsInParent(items[i]);
    EXPECT_GT(r.top, box.top);
    EXPECT_LE(r.bottom, box.bottom);
    if (i > 0) {
      EXPECT_GE(r.top, BoundsInParent(items[i - 1]).bottom);
    }
  }

  Click(items[2]);
  EXPECT_EQ(clicked, std::vector<int>{2});
  EXPECT_EQ(indexSeen, 2);
  EXPECT_EQ(SendMessageA(items[2], BM_GETCHECK, 0, 0), BST_CHECKED);
  controls.SetItemIndex("rgDisplay", 4);
  EXPECT_EQ(SendMessageA(items[2], BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(items[4], BM_GETCHECK, 0, 0), BST_CHECKED);
  controls.SetItemIndex("rgDisplay", -1);
  EXPECT_EQ(controls.ItemIndex("rgDisplay"), -1);
  EXPECT_EQ(SendMessageA(items[4], BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(clicked.size(), 1u) << "set in code: no handler";

  controls.SetEnabled("rgDisplay", false);
  for (HWND item : items) EXPECT_FALSE(IsEnabledWindow(item));
  controls.SetVisible("rgDisplay", false);
  for (HWND item : items) EXPECT_FALSE(IsShown(item));
}

TEST_F(ControlsTest, ALabelGrowsWithItsTextAndHidingKeepsItsPlace) {
  TControls controls(Window, 96, Font);
  controls.Label("lState", "Ready", 16, 12);
  const RECT small = BoundsInParent(controls.Find("lState"));
  controls.SetText("lState", "Download done. Ready for new download");
  const RECT wide = BoundsInParent(controls.Find("lState"));
  EXPECT_GT(wide.right - wide.left, small.right - small.left);
  EXPECT_EQ(wide.left, 16);
  EXPECT_EQ(controls.Text("lState"), "Download done. Ready for new download");
  controls.SetVisible("lState", false);
  EXPECT_FALSE(controls.IsVisible("lState"));
  controls.SetVisible("lState", true);
  EXPECT_TRUE(controls.IsVisible("lState"));
  EXPECT_EQ(BoundsInParent(controls.Find("lState")).left, 16);
}

TEST_F(ControlsTest, MovingAndRescalingKeepTheDesignPlace) {
  TControls controls(Window, 96, Font);
  controls.ComboBox("cbParity", 448, 44, 81, nullptr);
  controls.SetBounds("cbParity", 280, -1);
  EXPECT_EQ(BoundsInParent(controls.Find("cbParity")).left, 280);
  const RECT design = controls.DesignBounds("cbParity");
  EXPECT_EQ(design.left, 280);
  EXPECT_EQ(design.top, 44);
  HFONT large = MakeMessageFont(192);
  controls.Rescale(192, large);
  const RECT r = BoundsInParent(controls.Find("cbParity"));
  EXPECT_EQ(r.left, 560);
  EXPECT_EQ(r.top, 88);
  EXPECT_EQ(r.right - r.left, 162);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(controls.Find("cbParity"), WM_GETFONT, 0, 0)), large);
  DeleteObject(large);
}

TEST_F(ControlsTest, AnUnknownOrDoubledNameSaysWhichName) {
  TControls controls(Window, 96, Font);
  controls.Label("lConnection", "Connection type:", 16, 12);
  try {
    controls.SetText("lConection", "x");
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("lConection"), std::string::npos);
  }
  EXPECT_THROW(controls.Label("lConnection", "again", 0, 0), std::logic_error);
  EXPECT_EQ(controls.Find("nothing"), nullptr);
}

TEST(Dpi, DesignPixelsAndPointFontsScaleWithTheDpi) {
  EXPECT_EQ(ScaleToDpi(1024, 96), 1024);
  EXPECT_EQ(ScaleToDpi(1024, 144), 1536);
  EXPECT_EQ(ScaleToDpi(75, 120), 94);
  for (int dpi : {96, 144}) {
    HFONT font = MakePointFont("MS Sans Serif", 8, dpi);
    LOGFONTA info{};
    GetObjectA(font, sizeof(info), &info);
    EXPECT_EQ(info.lfHeight, -MulDiv(8, dpi, 72));
    EXPECT_STREQ(info.lfFaceName, "MS Sans Serif");
    DeleteObject(font);
  }
}

}  // namespace
