// The main window's menu bar and its shortcuts (an accelerator table), built
// from the menu rows (TFMain::MenuRows). Menus and items are addressed by
// their form names; a hidden item or menu is left out of the bar, and its
// shortcut does nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "desk/Menuside.h"

class TMainMenu : public TMenuSide {
 public:
  // Builds the bar on window (which owns it from then on).
  TMainMenu(HWND window, const std::vector<TMenuRow>& rows);
  ~TMainMenu() override;
  TMainMenu(const TMainMenu&) = delete;
  TMainMenu& operator=(const TMainMenu&) = delete;

  void SetVisible(const std::string& name, bool visible) override;
  void SetEnabled(const std::string& name, bool enabled) override;
  void SetChecked(const std::string& name, bool checked) override;
  bool IsVisible(const std::string& name) const;
  bool IsEnabled(const std::string& name) const;
  bool IsChecked(const std::string& name) const;
  // Whether the bar holds a menu or item of that name.
  bool Has(const std::string& name) const;

  // The item a WM_COMMAND of a menu or shortcut is for, when the user may
  // choose it now (it and its menu shown and enabled); empty otherwise.
  std::string Chosen(int commandId) const;
  // Runs the handler of the item chosen, if the user may choose it now.
  void Run(int commandId) const;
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
    std::function<void()> Click;
    int Id = 0;  // 0 for a menu or a separator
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
