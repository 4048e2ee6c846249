// The main window's menu bar, as the main window builds it from the logic's
// rows: the menus and items in their order with their captions and
// shortcuts, File, Open always hidden, hidden items and menus left out of
// the bar (with no separator left at an end), and a shortcut or command of a
// hidden or disabled item doing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/gui/Mainfixture.h"
#include "tests/windows/gui/Winwidgets.h"
#include "win/Mainmenu.h"

namespace {

std::string MenuText(HMENU menu, int position) {
  char text[128] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof(text), MF_BYPOSITION);
  return text;
}

// The bar as the user sees it: "&File[E&xit\tCtrl+X]" ..., "-" a separator.
std::vector<std::string> Shown(HMENU bar) {
  std::vector<std::string> menus;
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    std::string menu = MenuText(bar, i) + "[";
    HMENU popup = GetSubMenu(bar, i);
    for (int j = 0; j < GetMenuItemCount(popup); ++j) {
      if (j) menu += "|";
      menu += (GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION) & MF_SEPARATOR) ? "-" : MenuText(popup, j);
    }
    menus.push_back(menu + "]");
  }
  return menus;
}

class MainMenuTest : public MainWindowTest {
 protected:
  // The bar of a main window with the Tools menu.
  TMainMenu& Built() {
    Start("[CONFIG]\r\nTOOLMENU=1\r\n");
    return Form->Menu();
  }
};

TEST_F(MainMenuTest, TheBarHoldsTheMenusWithTheirShortcutsAndOpenHidden) {
  TMainMenu& menu = Built();
  EXPECT_EQ(GetMenu(Form->Handle()), menu.Bar());
  const std::vector<std::string> expected = {
      "&File[E&xit\tCtrl+X]",
      "&View[Software &download\tCtrl+D|Run &history\tCtrl+H|Device &check\tCtrl+K|-|&Settings\tCtrl+S]",
      "&Tools[Total He&x File]",
      "&Help[&About]",
  };
  EXPECT_EQ(Shown(menu.Bar()), expected);
  EXPECT_FALSE(menu.IsVisible("MIFileOpen"));
}

TEST_F(MainMenuTest, HiddenItemsAndMenusLeaveTheBarWithoutStraySeparators) {
  TMainMenu& menu = Built();
  // TOOLMENU off: the Tools menu and View, Software download go (and here
  // Run history and Device check too, which leaves Settings alone in View).
  menu.SetVisible("mITools", false);
  menu.SetVisible("MIViewSwDl", false);
  menu.SetVisible("MIViewRunHistory", false);
  menu.SetVisible("MIViewDevice", false);
  EXPECT_EQ(Shown(menu.Bar()), (std::vector<std::string>{"&File[E&xit\tCtrl+X]", "&View[&Settings\tCtrl+S]",
                                                        "&Help[&About]"}));
  menu.SetVisible("MIViewSwDl", true);
  menu.SetChecked("MIViewSwDl", true);
  menu.SetEnabled("MIViewSettings", false);
  HMENU view = GetSubMenu(menu.Bar(), 1);
  EXPECT_TRUE(GetMenuState(view, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(view, 2, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_THROW(menu.SetVisible("MIViewSwdl", false), std::logic_error);
}

TEST_F(MainMenuTest, ACommandOrShortcutOfAHiddenOrDisabledItemOrMenuChoosesNothing) {
  TMainMenu& menu = Built();
  const int settings = menu.CommandId("MIViewSettings");
  EXPECT_EQ(menu.Chosen(settings), "MIViewSettings");
  menu.SetEnabled("MIViewSettings", false);
  EXPECT_EQ(menu.Chosen(settings), "");
  menu.SetEnabled("MIViewSettings", true);
  // While a transfer runs the View menu is hidden: Ctrl+S must not restart
  // the communication under it.
  menu.SetVisible("MIView", false);
  EXPECT_EQ(menu.Chosen(settings), "");
  EXPECT_EQ(menu.Chosen(menu.CommandId("MIFileOpen")), "");
  EXPECT_EQ(menu.Chosen(menu.CommandId("MIFileExit")), "MIFileExit");
  EXPECT_EQ(menu.Chosen(0), "");
  EXPECT_EQ(menu.Chosen(IDCANCEL), "");
}

TEST_F(MainMenuTest, TheShortcutsAreCtrlWithTheirLetters) {
  TMainMenu& menu = Built();
  ACCEL table[8];
  const int count = CopyAcceleratorTableA(menu.Accelerators(), table, 8);
  ASSERT_EQ(count, 6);
  std::string keys;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].fVirt & (FCONTROL | FVIRTKEY), FCONTROL | FVIRTKEY);
    keys += static_cast<char>(table[i].key);
  }
  EXPECT_EQ(keys, "OXDHKS");
  EXPECT_EQ(table[2].cmd, menu.CommandId("MIViewSwDl"));
}

}  // namespace
