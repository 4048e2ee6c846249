/*
 * Makes the three kinds of menu rows, each leaving the fields it does not set empty, and finds a
 * row by its name among a bar's rows.
 */
#include "desk/Menuside.h"

#include <utility>

TMenuRow BarMenu(const char* name, const char* caption) {
  TMenuRow row;
  row.Name = name;
  row.Caption = caption;
  return row;
}

TMenuRow MenuItem(const char* name, const char* menu, const char* caption, const char* shortcut,
                  std::function<void()> click, unsigned flags) {
  TMenuRow row;
  row.Name = name;
  row.Menu = menu;
  row.Caption = caption;
  row.Shortcut = shortcut;
  row.Click = std::move(click);
  row.Flags = flags;
  return row;
}

TMenuRow MenuSeparator(const char* menu) {
  TMenuRow row;
  row.Menu = menu;
  return row;
}

// A linear scan: a name used twice finds its first row, and the pointer stays good while rows is
// unchanged.
const TMenuRow* FindMenuRow(const std::vector<TMenuRow>& rows, const std::string& name) {
  if (name.empty()) return nullptr;  // separators have no name
  for (const TMenuRow& row : rows)
    if (row.Name == name) return &row;
  return nullptr;
}
