#include "win/Mainmenu.h"

#include <stdexcept>

namespace {

// Command ids of the items; above the dialog ids (IDOK, IDCANCEL ...).
constexpr int FirstCommandId = 100;

struct TEntry {
  const char* Name;
  const char* Parent;
  const char* Text;
  const char* Shortcut;
  BYTE Key;  // with Ctrl; 0 for none
};

// A separator has no name.
const TEntry Entries[] = {
    {"MIFile", "", "&File", "", 0},
    {"MIFileOpen", "MIFile", "&Open", "Ctrl+O", 'O'},
    {"", "MIFile", "", "", 0},
    {"MIFileExit", "MIFile", "E&xit", "Ctrl+X", 'X'},
    {"MIView", "", "&View", "", 0},
    {"MIViewSwDl", "MIView", "Software &download", "Ctrl+D", 'D'},
    {"", "MIView", "", "", 0},
    {"MIViewSettings", "MIView", "&Settings", "Ctrl+S", 'S'},
    {"mITools", "", "&Tools", "", 0},
    {"MITotalHexFile", "mITools", "Total He&x File", "", 0},
    {"MIHelp", "", "&Help", "", 0},
    {"MIHelpAbout", "MIHelp", "&About", "", 0},
};

}  // namespace

TMainMenu::TMainMenu(HWND window) : Window(window) {
  std::vector<ACCEL> accelerators;
  int nextId = FirstCommandId;
  for (const TEntry& entry : Entries) {
    TItem item;
    item.Name = entry.Name;
    item.Parent = entry.Parent;
    item.Text = entry.Text;
    item.Shortcut = entry.Shortcut;
    const bool command = *entry.Parent && *entry.Name;
    if (command) item.Id = nextId++;
    if (entry.Key) accelerators.push_back(ACCEL{FCONTROL | FVIRTKEY, entry.Key, static_cast<WORD>(item.Id)});
    Items.push_back(item);
  }
  // File, Open is always hidden.
  Need("MIFileOpen").Visible = false;
  Shortcuts = CreateAcceleratorTableA(accelerators.data(), static_cast<int>(accelerators.size()));
  Rebuild();
}

TMainMenu::~TMainMenu() {
  if (Shortcuts) DestroyAcceleratorTable(Shortcuts);
  // The bar goes with the window; one no longer set on it is ours to free.
  if (MenuBar && (!IsWindow(Window) || GetMenu(Window) != MenuBar)) DestroyMenu(MenuBar);
}

TMainMenu::TItem& TMainMenu::Need(const std::string& name) {
  for (TItem& item : Items)
    if (!name.empty() && item.Name == name) return item;
  throw std::logic_error("the main menu has no item named " + name);
}

const TMainMenu::TItem& TMainMenu::Need(const std::string& name) const {
  return const_cast<TMainMenu*>(this)->Need(name);
}

bool TMainMenu::Has(const std::string& name) const {
  for (const TItem& item : Items)
    if (!name.empty() && item.Name == name) return true;
  return false;
}

void TMainMenu::SetVisible(const std::string& name, bool visible) {
  TItem& item = Need(name);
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

void TMainMenu::SetText(const std::string& name, const std::string& text) {
  TItem& item = Need(name);
  if (item.Text == text) return;
  item.Text = text;
  Rebuild();
}

bool TMainMenu::IsVisible(const std::string& name) const { return Need(name).Visible; }
bool TMainMenu::IsEnabled(const std::string& name) const { return Need(name).Enabled; }
bool TMainMenu::IsChecked(const std::string& name) const { return Need(name).Checked; }

int TMainMenu::CommandId(const std::string& name) const { return Need(name).Id; }

std::string TMainMenu::Chosen(int commandId) const {
  for (const TItem& item : Items) {
    if (item.Id == 0 || item.Id != commandId) continue;
    const TItem& menu = Need(item.Parent);
    if (item.Visible && item.Enabled && menu.Visible && menu.Enabled) return item.Name;
    return {};
  }
  return {};
}

void TMainMenu::Rebuild() {
  HMENU bar = CreateMenu();
  for (const TItem& menu : Items) {
    if (!menu.Parent.empty() || !menu.Visible) continue;
    HMENU popup = CreatePopupMenu();
    bool separatorDue = false;
    int shown = 0;
    for (const TItem& item : Items) {
      if (item.Parent != menu.Name) continue;
      if (item.Name.empty()) {
        separatorDue = shown > 0;
        continue;
      }
      if (!item.Visible) continue;
      if (separatorDue) AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
      separatorDue = false;
      const std::string text = item.Shortcut.empty() ? item.Text : item.Text + "\t" + item.Shortcut;
      const UINT flags = MF_STRING | (item.Enabled ? MF_ENABLED : MF_GRAYED) | (item.Checked ? MF_CHECKED : 0);
      AppendMenuA(popup, flags, static_cast<UINT_PTR>(item.Id), text.c_str());
      ++shown;
    }
    AppendMenuA(bar, MF_POPUP | (menu.Enabled ? MF_ENABLED : MF_GRAYED), reinterpret_cast<UINT_PTR>(popup),
                menu.Text.c_str());
  }
  HMENU old = MenuBar;
  MenuBar = bar;
  SetMenu(Window, bar);
  if (old) DestroyMenu(old);
  DrawMenuBar(Window);
}
