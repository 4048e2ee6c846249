// The main window's menu bar, described once as rows (TFMain::MenuRows) and
// built by each toolkit's main side (TMainSide::CreateMenus), which hands the
// logic this side of it: its menus and items addressed by their form names.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desk/Form.h"

struct TMenuRow {
  std::string Name;  // empty: a separator
  std::string Menu;  // the menu the item is in; empty for a menu of the bar
  std::string Caption;
  std::string Shortcut;  // "Ctrl+" and a letter, or none
  std::function<void()> Click;
  unsigned Flags = 0;  // HiddenAtDesign, Checkable (TControlFlags)

  bool Has(TControlFlags flag) const { return (Flags & flag) != 0; }
};

class TMenuSide {
 public:
  virtual ~TMenuSide() = default;
  // A hidden menu leaves the bar; a hidden item leaves its menu, and its
  // shortcut does nothing, as does that of a disabled one.
  virtual void SetVisible(const std::string& item, bool visible) = 0;
  virtual void SetEnabled(const std::string& item, bool enabled) = 0;
  virtual void SetChecked(const std::string& item, bool checked) = 0;
};

// The rows, one maker per kind.
TMenuRow BarMenu(const char* name, const char* caption);
TMenuRow MenuItem(const char* name, const char* menu, const char* caption, const char* shortcut,
                  std::function<void()> click, unsigned flags = 0);
TMenuRow MenuSeparator(const char* menu);

// The row of that name; null when the bar has none.
const TMenuRow* FindMenuRow(const std::vector<TMenuRow>& rows, const std::string& name);
