// The main window's menu bar and its shortcuts (an accelerator table):
// File (Open, Ctrl+O, always hidden; Exit, Ctrl+X), View (Software
// download, Ctrl+D; Settings, Ctrl+S), Tools (Total Hex File), Help
// (About). Menus and items are addressed by their form names; a hidden
// item or menu is left out of the bar, and its shortcut does nothing.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class TMainMenu {
 public:
  // Builds the bar on window (which owns it from then on).
  explicit TMainMenu(HWND window);
  ~TMainMenu();
  TMainMenu(const TMainMenu&) = delete;
  TMainMenu& operator=(const TMainMenu&) = delete;

  void SetVisible(const std::string& name, bool visible);
  void SetEnabled(const std::string& name, bool enabled);
  void SetChecked(const std::string& name, bool checked);
  void SetText(const std::string& name, const std::string& text);
  bool IsVisible(const std::string& name) const;
  bool IsEnabled(const std::string& name) const;
  bool IsChecked(const std::string& name) const;
  // Whether the bar holds a menu or item of that name.
  bool Has(const std::string& name) const;

  // The item a WM_COMMAND of a menu or shortcut is for, when the user may
  // choose it now (it and its menu shown and enabled); empty otherwise.
  std::string Chosen(int commandId) const;
  // The command id of an item (a test chooses it as the user would).
  int CommandId(const std::string& name) const;
  HACCEL Accelerators() const { return Shortcuts; }
  HMENU Bar() const { return MenuBar; }

 private:
  struct TItem {
    std::string Name;
    std::string Parent;  // empty for a menu in the bar
    std::string Text;
    std::string Shortcut;  // shown beside the text
    int Id = 0;           // 0 for a menu or a separator
    bool Visible = true;
    bool Enabled = true;
    bool Checked = false;
  };
  TItem& Need(const std::string& name);
  const TItem& Need(const std::string& name) const;
  // The bar made anew from the items: only shown ones, no separator at
  // either end of a menu or beside another.
  void Rebuild();

  HWND Window;
  HMENU MenuBar = nullptr;
  HACCEL Shortcuts = nullptr;
  std::vector<TItem> Items;  // in the order of the bar
};
