/*
 * Builds the main window's menu bar from the menu rows. A row with no menu name is a menu in the
 * bar, a named row under a menu is a command item, and a nameless row under a menu is a separator.
 * Items keep their own shown, enabled and checked state, and any change to it makes the whole bar
 * again. A WM_COMMAND id goes through Chosen to the item's Click handler. The accelerator table is
 * made once, in the constructor, and never changes.
 */
#include "win/Mainmenu.h"

#include <stdexcept>

namespace {

// Command ids of the items; above the dialog ids (IDOK, IDCANCEL ...).
constexpr int FirstCommandId = 100;

// The key of a shortcut "Ctrl+" and a letter, with Ctrl.
ACCEL Shortcut(const std::string& text, int commandId) {
  // "Ctrl+S" passes: its size is 6 and it starts with "Ctrl+", so the key is 'S'. Any other form
  // throws, which fails the whole constructor.
  const std::string ctrl = "Ctrl+";
  if (text.size() != ctrl.size() + 1 || text.compare(0, ctrl.size(), ctrl) != 0)
    throw std::logic_error("the main menu takes no shortcut " + text);
  return ACCEL{FCONTROL | FVIRTKEY, static_cast<WORD>(text.back()), static_cast<WORD>(commandId)};
}

}  // namespace

TMainMenu::TMainMenu(HWND window, const std::vector<TMenuRow>& rows) : Window(window) {
  std::vector<ACCEL> accelerators;
  int nextId = FirstCommandId;
  for (const TMenuRow& row : rows) {
    TItem item;
    item.Name = row.Name;
    item.Parent = row.Menu;
    item.Text = row.Caption;
    item.Shortcut = row.Shortcut;
    item.Click = row.Click;
    item.Visible = !row.Has(HiddenAtDesign);
    // Only command items take ids, counting up from 100: the first is 100 and the next 101. Menus
    // and separators keep 0.
    const bool command = !row.Menu.empty() && !row.Name.empty();
    if (command) item.Id = nextId++;
    if (!row.Shortcut.empty()) accelerators.push_back(Shortcut(row.Shortcut, item.Id));
    Items.push_back(item);
  }
  // Shortcuts of hidden or disabled items are in the table too; Chosen turns their commands away
  // when they come in.
  Shortcuts = CreateAcceleratorTableA(accelerators.data(), static_cast<int>(accelerators.size()));
  Rebuild();
}

TMainMenu::~TMainMenu() {
  if (Shortcuts) DestroyAcceleratorTable(Shortcuts);
  // The bar goes with the window; one no longer set on it is ours to free.
  if (MenuBar && (!IsWindow(Window) || GetMenu(Window) != MenuBar)) DestroyMenu(MenuBar);
}

TMainMenu::TItem& TMainMenu::Need(const std::string& name) {
  // An empty name never matches, so a separator can't be addressed; an unknown name throws.
  for (TItem& item : Items)
    if (!name.empty() && item.Name == name) return item;
  throw std::logic_error("the main menu has no item named " + name);
}

const TMainMenu::TItem& TMainMenu::Need(const std::string& name) const {
  // The const overload shares the lookup; nothing is changed through the cast.
  return const_cast<TMainMenu*>(this)->Need(name);
}

bool TMainMenu::Has(const std::string& name) const {
  for (const TItem& item : Items)
    if (!name.empty() && item.Name == name) return true;
  return false;
}

void TMainMenu::SetVisible(const std::string& name, bool visible) {
  TItem& item = Need(name);
  // An unchanged state costs no rebuild.
  if (item.Visible == visible) return;
  item.Visible = visible;
  Rebuild();
}

void TMainMenu::SetEnabled(const std::string& name, bool enabled) {
  TItem& item = Need(name);
  if (item.Enabled == enabled) return;
  item.Enabled = enabled;
  Rebuild();
}

void TMainMenu::SetChecked(const std::string& name, bool checked) {
  TItem& item = Need(name);
  if (item.Checked == checked) return;
  item.Checked = checked;
  Rebuild();
}

bool TMainMenu::IsVisible(const std::string& name) const { return Need(name).Visible; }
bool TMainMenu::IsEnabled(const std::string& name) const { return Need(name).Enabled; }
bool TMainMenu::IsChecked(const std::string& name) const { return Need(name).Checked; }

int TMainMenu::CommandId(const std::string& name) const { return Need(name).Id; }

std::string TMainMenu::Chosen(int commandId) const {
  for (const TItem& item : Items) {
    // Id 0 is skipped, so a command id of 0 can never pick a menu or a separator.
    if (item.Id == 0 || item.Id != commandId) continue;
    // The item's parent is a menu, and that menu must be shown and enabled as well. A match that
    // fails this still ends the search with an empty answer.
    const TItem& menu = Need(item.Parent);
    if (item.Visible && item.Enabled && menu.Visible && menu.Enabled) return item.Name;
    return {};
  }
  return {};
}

void TMainMenu::Run(int commandId) const {
  const std::string name = Chosen(commandId);
  if (name.empty()) return;
  // A copy: the handler may change the bar.
  const std::function<void()> click = Need(name).Click;
  if (click) click();
}

void TMainMenu::Rebuild() {
  HMENU bar = CreateMenu();
  for (const TItem& menu : Items) {
    if (!menu.Parent.empty() || !menu.Visible) continue;
    HMENU popup = CreatePopupMenu();
    bool separatorDue = false;
    int shown = 0;
    // A nameless row only marks a separator as due, and only after a shown item. The separator is
    // written just before the next shown item. So with rows A, separator, separator, B (hidden),
    // the menu holds A alone.
    for (const TItem& item : Items) {
      if (item.Parent != menu.Name) continue;
      if (item.Name.empty()) {
        separatorDue = shown > 0;
        continue;
      }
      if (!item.Visible) continue;
      if (separatorDue) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      separatorDue = false;
      // After the tab the shortcut text shows at the right of the item.
      const std::string text = item.Shortcut.empty() ? item.Text : item.Text + "\t" + item.Shortcut;
      const UINT flags = MF_STRING | (item.Enabled ? MF_ENABLED : MF_GRAYED) | (item.Checked ? MF_CHECKED : 0);
      AppendMenuA(popup, flags, static_cast<UINT_PTR>(item.Id), text.c_str());
      ++shown;
    }
    AppendMenuA(bar, MF_POPUP | (menu.Enabled ? MF_ENABLED : MF_GRAYED), reinterpret_cast<UINT_PTR>(popup),
                menu.Text.c_str());
  }
  // The new bar is set on the window before the old one is freed, so the window never holds a
  // destroyed menu.
  HMENU old = MenuBar;
  MenuBar = bar;
  SetMenu(Window, bar);
  if (old) DestroyMenu(old);
  DrawMenuBar(Window);
}
