/*
 * Creates the system's controls on one parent, keeps each one's design bounds in a TControl owned
 * by Controls, and indexes them by form name (ByName) and by window (ByWindow, which also holds
 * each radio item with its index). Make and Adopt both go through Add, which tags the window with
 * its name atom, and through Place, which scales design pixels by CurrentDpi; Rescale repeats
 * Place for all of them. The parent's window procedure passes WM_COMMAND to Command, which finds
 * the sender, keeps Index in step and calls the stored handler. Accessors by name throw
 * std::logic_error for an unknown name.
 */
#include "win/Controls.h"

#include <commctrl.h>

#include <stdexcept>

namespace {

// Carries the wanted name into the enumeration callback and the result out; Found stays null when
// nothing matches.
struct TSearch {
  const std::string* Name;
  HWND Found;
};

// Returning FALSE stops EnumChildWindows, which walks descendants at any depth, so the first match
// in enumeration order wins.
BOOL CALLBACK MatchName(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TSearch*>(param);
  if (ControlName(window) != *search->Name) return TRUE;
  search->Found = window;
  return FALSE;
}

}  // namespace

std::string ControlName(HWND control) {
  // The property holds the atom as its handle value; a window without the property gives 0 and so
  // an empty name.
  const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(GetPropA(control, ControlNameProperty)));
  if (atom == 0) return {};
  char name[256];
  // The return value is the length copied, or 0 on failure, so a failed lookup also yields an
  // empty name; 256 bytes hold the longest atom name.
  const UINT length = GlobalGetAtomNameA(atom, name, sizeof(name));
  return std::string(name, length);
}

HWND FindControl(HWND parent, const std::string& name) {
  TSearch search{&name, nullptr};
  EnumChildWindows(parent, MatchName, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

TControls::TControls(HWND parent, int dpi, HFONT font) : ParentWindow(parent), CurrentDpi(dpi), CurrentFont(font) {}

TControls::~TControls() {
  // Properties are removed only from windows that still exist; the parent may already have
  // destroyed them.
  for (const auto& [window, owner] : ByWindow)
    if (IsWindow(window)) RemovePropA(window, ControlNameProperty);
  // Name added one reference per control, and radio items reuse their group's atom, so one delete
  // per control balances it.
  for (const auto& control : Controls)
    if (control->NameAtom) GlobalDeleteAtom(control->NameAtom);
}

// MulDiv rounds: 10 design pixels at 120 DPI give 12.5, which becomes 13.
int TControls::Px(int designPixels) const { return MulDiv(designPixels, CurrentDpi, 96); }

HWND TControls::Label(const std::string& name, const std::string& text, int left, int top) {
  // No accelerator prefix: a label may show a file name or a device's text.
  return Make(TKind::Label, name, "STATIC", text, SS_LEFT | SS_NOPREFIX, 0, left, top, 0, 0);
}

// No WS_TABSTOP, and EditHeight as the design height.
HWND TControls::ReadOnlyEdit(const std::string& name, int left, int top, int width) {
  return Make(TKind::Edit, name, "EDIT", "", ES_LEFT | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, left, top,
              width, EditHeight);
}

HWND TControls::Button(const std::string& name, const std::string& caption, int left, int top, int width,
                       int height, std::function<void()> onClick) {
  HWND button = Make(TKind::Button, name, "BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP, 0, left, top, width, height);
  // Need cannot throw here: Make has just registered the name, or it threw on a duplicate.
  Need(name).OnClick = std::move(onClick);
  return button;
}

HWND TControls::ComboBox(const std::string& name, int left, int top, int width, std::function<void(int)> onChange) {
  // A combo box's window height includes its dropped list; the closed part is sized by the system
  // from the font, so the extra height only bounds the list.
  HWND box = Make(TKind::ComboBox, name, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, left, top,
                  width, EditHeight + ComboListHeight);
  Need(name).OnIndex = std::move(onChange);
  return box;
}

HWND TControls::CheckBox(const std::string& name, const std::string& caption, int left, int top, int width,
                         int height, std::function<void(int)> onChange) {
  // BS_AUTOCHECKBOX lets the system toggle the box on a click; Command reads the state afterwards.
  HWND box = Make(TKind::CheckBox, name, "BUTTON", caption, BS_AUTOCHECKBOX | WS_TABSTOP, 0, left, top, width, height);
  Need(name).OnIndex = std::move(onChange);
  return box;
}

HWND TControls::GroupBox(const std::string& name, const std::string& caption, int left, int top, int width,
                         int height) {
  return Make(TKind::GroupBox, name, "BUTTON", caption, BS_GROUPBOX, 0, left, top, width, height);
}

HWND TControls::RadioGroup(const std::string& name, const std::string& caption, int left, int top, int width,
                           int height, std::function<void(int)> onClick) {
  // Only the box is made here. Its radio items come from SetItems as siblings on the parent, not
  // as children of the box.
  HWND box = Make(TKind::RadioGroup, name, "BUTTON", caption, BS_GROUPBOX, 0, left, top, width, height);
  Need(name).OnIndex = std::move(onClick);
  return box;
}

HWND TControls::Adopt(const std::string& name, HWND control, int left, int top, int width, int height) {
  TControl& c = Add(TKind::Adopted, name, control, left, top, width, height);
  // The font goes in without a redraw; Place then sets the real bounds.
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont), FALSE);
  Place(c);
  return control;
}

HWND TControls::Make(TKind kind, const std::string& name, const char* windowClass, const std::string& text,
                     DWORD style, DWORD exStyle, int left, int top, int width, int height) {
  // Names are unique within one TControls; ByName keeps one entry per name.
  if (ByName.count(name)) throw std::logic_error("two controls named " + name + " on one form");
  // IDs start at 1000 and only grow, radio items included, so no two windows made here share an
  // ID.
  const int id = NextId++;
  // Created at zero size at the origin; Place gives it its scaled bounds.
  HWND window = CreateWindowExA(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                ParentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
  if (!window)
    throw std::runtime_error("the system made no " + std::string(windowClass) + " control for " + name +
                             " (error " + std::to_string(GetLastError()) + ")");
  // Set before placing, so the control shows CurrentFont, the same font TextSize measures a
  // label's text with.
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont), FALSE);
  TControl& control = Add(kind, name, window, left, top, width, height);
  Place(control);
  return window;
}

TControls::TControl& TControls::Add(TKind kind, const std::string& name, HWND window, int left, int top, int width,
                                    int height) {
  // Each TControl has its own heap block, so the pointers in ByName and ByWindow stay valid while
  // Controls grows.
  auto control = std::make_unique<TControl>();
  control->Name = name;
  control->Kind = kind;
  control->Window = window;
  control->Left = left;
  control->Top = top;
  control->Width = width;
  control->Height = height;
  TControl& c = *control;
  Controls.push_back(std::move(control));
  ByName[name] = &c;
  // -1 marks the control itself; SetItems gives its radio items their indexes.
  ByWindow[window] = {&c, -1};
  Name(window, c);
  return c;
}

void TControls::Name(HWND window, TControl& control) {
  // One reference to the atom per control: the destructor gives it back.
  if (!control.NameAtom) control.NameAtom = GlobalAddAtomA(control.Name.c_str());
  // Radio items reuse their group's atom, so they carry the group's name.
  SetPropA(window, ControlNameProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(control.NameAtom)));
}

TControls::TControl* TControls::Get(const std::string& name) const {
  const auto found = ByName.find(name);
  return found == ByName.end() ? nullptr : found->second;
}

TControls::TControl& TControls::Need(const std::string& name) const {
  TControl* control = Get(name);
  if (!control) throw std::logic_error("no control named " + name + " on this form");
  return *control;
}

HWND TControls::Find(const std::string& name) const {
  const TControl* control = Get(name);
  return control ? control->Window : nullptr;
}

SIZE TControls::TextSize(const std::string& text) const {
  HDC dc = GetDC(ParentWindow);
  // The old object is selected back before the DC is released.
  HGDIOBJ old = SelectObject(dc, CurrentFont);
  RECT r{0, 0, 0, 0};
  // An empty text still takes a line's height, as a label does.
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(ParentWindow, dc);
  // Width 0 for an empty text gives an empty label no width but still a line's height.
  return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

void TControls::Place(const TControl& control) {
  int width = Px(control.Width);
  int height = Px(control.Height);
  // A label ignores its design width and height. It takes the measured text size, which is already
  // in device pixels and is not scaled again.
  if (control.Kind == TKind::Label) {
    const SIZE size = TextSize(Text(control.Name));
    width = size.cx;
    height = size.cy;
  }
  SetWindowPos(control.Window, nullptr, Px(control.Left), Px(control.Top), width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Radio items are siblings of the box, so they are moved after it to follow its new bounds.
  if (control.Kind == TKind::RadioGroup) PlaceRadioItems(control);
}

void TControls::PlaceRadioItems(const TControl& group) {
  const int count = static_cast<int>(group.Items.size());
  // Before SetItems there is nothing to place.
  if (count == 0) return;
  HDC dc = GetDC(ParentWindow);
  HGDIOBJ old = SelectObject(dc, CurrentFont);
  TEXTMETRICA metrics{};
  // Only tmHeight is used: it sets the caption strip at the top of the box.
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(ParentWindow, dc);
  // Below the caption, the rest of the box shared evenly, the odd pixels
  // split above and below.
  const int height = Px(group.Height);
  const int free = height - metrics.tmHeight - 5;
  // At 96 DPI, a 100-pixel box with tmHeight 13 and 3 items gives free 82, so each item is 27 high
  // with 1 left over, and topMargin is 13 + 1 + 0 = 14.
  const int itemHeight = free / count;
  const int topMargin = metrics.tmHeight + 1 + (free % count) / 2;
  // Items are indented 8 design pixels from each side, so 16 come off the width.
  const int left = Px(group.Left) + Px(8);
  const int width = Px(group.Width) - Px(16);
  for (int i = 0; i < count; ++i)
    SetWindowPos(group.Items[i], nullptr, left, Px(group.Top) + topMargin + i * itemHeight, width, itemHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControls::SetText(const std::string& name, const std::string& text) {
  TControl& control = Need(name);
  SetWindowTextA(control.Window, text.c_str());
  // Only a label is resized for its text; other kinds keep their design bounds.
  if (control.Kind == TKind::Label) Place(control);
}

std::string TControls::Text(const std::string& name) const {
  HWND window = Need(name).Window;
  // The buffer has room for the terminator; the string is then cut to the count GetWindowTextA
  // reports as copied.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TControls::SetVisible(const std::string& name, bool visible) {
  TControl& control = Need(name);
  ShowWindow(control.Window, visible ? SW_SHOWNA : SW_HIDE);
  // Radio items are separate siblings, so each one follows the group's flag; SW_SHOWNA shows them
  // without activating.
  for (HWND item : control.Items) ShowWindow(item, visible ? SW_SHOWNA : SW_HIDE);
}

bool TControls::IsVisible(const std::string& name) const {
  // Reads the control's own WS_VISIBLE style, so a control counts as visible while its parent is
  // hidden.
  return (GetWindowLongA(Need(name).Window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControls::SetEnabled(const std::string& name, bool enabled) {
  TControl& control = Need(name);
  EnableWindow(control.Window, enabled);
  // Items are enabled or disabled together with their group.
  for (HWND item : control.Items) EnableWindow(item, enabled);
}

bool TControls::IsEnabled(const std::string& name) const { return IsWindowEnabled(Need(name).Window) != FALSE; }

void TControls::SetItems(const std::string& name, const std::vector<std::string>& items) {
  TControl& control = Need(name);
  if (control.Kind == TKind::ComboBox) {
    SendMessageA(control.Window, CB_RESETCONTENT, 0, 0);
    // With Index at -1, the first choice after a refill differs from it and reaches the handler,
    // even when that choice is entry 0.
    control.Index = -1;
    for (const std::string& item : items) SendMessageA(control.Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    return;
  }
  if (control.Kind != TKind::RadioGroup) throw std::logic_error(name + " holds no items");
  // Old items leave ByWindow and lose their property before they are destroyed.
  for (HWND item : control.Items) {
    ByWindow.erase(item);
    RemovePropA(item, ControlNameProperty);
    DestroyWindow(item);
  }
  control.Items.clear();
  control.Index = -1;
  const LONG groupStyle = GetWindowLongA(control.Window, GWL_STYLE);
  // New items take the group's current visibility, and below its enabled state, so a hidden or
  // disabled group stays that way.
  const DWORD shown = (groupStyle & WS_VISIBLE) ? WS_VISIBLE : 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // Checked here, not by the system: the group's index decides, and a
    // click reaches the handler only once the item is checked.
    const DWORD style = WS_CHILD | shown | BS_RADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
    // Only the first item has WS_GROUP and WS_TABSTOP, so Tab enters the group once and the arrow
    // keys move among the items.
    HWND item = CreateWindowExA(0, "BUTTON", items[i].c_str(), style, 0, 0, 0, 0, ParentWindow,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextId++)), GetModuleHandleA(nullptr),
                                nullptr);
    if (!item) throw std::runtime_error("the system made no radio item for " + name);
    SendMessageA(item, WM_SETFONT, reinterpret_cast<WPARAM>(CurrentFont), FALSE);
    EnableWindow(item, IsWindowEnabled(control.Window));
    // Right after the box in the tab order (the order of the siblings),
    // in the order of the items.
    SetWindowPos(item, control.Items.empty() ? control.Window : control.Items.back(), 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    control.Items.push_back(item);
    // Each item maps to its group and its index, so Command knows which item was clicked.
    ByWindow[item] = {&control, static_cast<int>(i)};
    Name(item, control);
  }
  PlaceRadioItems(control);
}

std::vector<std::string> TControls::Items(const std::string& name) const {
  const TControl& control = Need(name);
  std::vector<std::string> items;
  if (control.Kind == TKind::ComboBox) {
    const int count = static_cast<int>(SendMessageA(control.Window, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      std::string text(static_cast<size_t>(SendMessageA(control.Window, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
      text.resize(static_cast<size_t>(SendMessageA(control.Window, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
      items.push_back(text);
    }
    return items;
  }
  // A radio group gives its item captions in order; any other kind has no Items and gives an empty
  // list.
  for (HWND item : control.Items) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(item, text.data(), static_cast<int>(text.size()))));
    items.push_back(text);
  }
  return items;
}

void TControls::SetItemIndex(const std::string& name, int index) {
  TControl& control = Need(name);
  if (control.Kind == TKind::ComboBox) {
    SendMessageA(control.Window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Index is read back from the box. An out-of-range index clears the selection and CB_GETCURSEL
    // answers -1. No handler runs, and because Index now matches the box, a later close on the
    // same entry runs none either.
    control.Index = static_cast<int>(SendMessageA(control.Window, CB_GETCURSEL, 0, 0));
    return;
  }
  if (control.Kind == TKind::CheckBox) {
    // Only 1 checks the box; any other value clears it.
    control.Index = index == 1 ? 1 : 0;
    SendMessageA(control.Window, BM_SETCHECK, control.Index ? BST_CHECKED : BST_UNCHECKED, 0);
    return;
  }
  if (control.Kind != TKind::RadioGroup) throw std::logic_error(name + " holds no items");
  CheckRadioItem(control, index);
}

void TControls::CheckRadioItem(TControl& group, int index) {
  // Out of range falls to -1, which clears every item.
  if (index < 0 || index >= static_cast<int>(group.Items.size())) index = -1;
  group.Index = index;
  for (int i = 0; i < static_cast<int>(group.Items.size()); ++i)
    SendMessageA(group.Items[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

int TControls::ItemIndex(const std::string& name) const {
  const TControl& control = Need(name);
  // Only a combo box, read from the system, or a radio group, read from Index, answers here; any
  // other kind throws.
  if (control.Kind == TKind::ComboBox) return static_cast<int>(SendMessageA(control.Window, CB_GETCURSEL, 0, 0));
  if (control.Kind != TKind::RadioGroup) throw std::logic_error(name + " holds no items");
  return control.Index;
}

void TControls::SetBounds(const std::string& name, int left, int top, int width, int height) {
  TControl& control = Need(name);
  // A negative value keeps the old design value: SetBounds(name, 10, -1) moves only the left edge
  // to 10.
  if (left >= 0) control.Left = left;
  if (top >= 0) control.Top = top;
  if (width >= 0) control.Width = width;
  if (height >= 0) control.Height = height;
  Place(control);
}

RECT TControls::DesignBounds(const std::string& name) const {
  const TControl& control = Need(name);
  // Design pixels, not scaled to the DPI.
  return RECT{control.Left, control.Top, control.Left + control.Width, control.Top + control.Height};
}

bool TControls::Command(WPARAM wParam, LPARAM lParam) {
  const auto found = ByWindow.find(reinterpret_cast<HWND>(lParam));
  // WM_COMMAND from a menu or an accelerator has lParam 0, and a window that is not in ByWindow is
  // not one of these controls.
  if (lParam == 0 || found == ByWindow.end()) return false;
  TControl& control = *found->second.first;
  // -1 unless the sender is a radio item.
  const int item = found->second.second;
  const WORD code = HIWORD(wParam);
  // A disabled control takes no input, also not a BM_CLICK sent by another
  // program (which the system would carry out).
  if (!IsWindowEnabled(reinterpret_cast<HWND>(lParam))) return true;
  // The handler is copied first: it may destroy these controls (a view
  // switch from one of its own handlers).
  if (control.Kind == TKind::Button && code == BN_CLICKED && control.OnClick) {
    const std::function<void()> handler = control.OnClick;
    handler();
  } else if (control.Kind == TKind::ComboBox) {
    ComboCommand(control, code);
  } else if (control.Kind == TKind::CheckBox && code == BN_CLICKED) {
    // The system has toggled it already (BS_AUTOCHECKBOX).
    control.Index = SendMessageA(control.Window, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    if (control.OnIndex) {
      const std::function<void(int)> handler = control.OnIndex;
      handler(control.Index);
    }
  } else if (control.Kind == TKind::RadioGroup && item >= 0 && code == BN_CLICKED) {
    CheckRadioItem(control, item);
    if (control.OnIndex) {
      const std::function<void(int)> handler = control.OnIndex;
      handler(item);
    }
  }
  // True for any control of this set, even when no handler ran, so the caller stops looking for
  // another owner.
  return true;
}

void TControls::ComboCommand(TControl& control, WORD code) {
  // While the list is dropped, the arrow keys move the selection and each
  // move says CBN_SELCHANGE; a click outside the list then puts the
  // selection back (CBN_SELENDCANCEL) without a word, and Escape leaves it
  // as the system likes. So a choice is what the closed box shows: taken
  // when the list closes, or at a change while it is closed (the arrow
  // keys and the wheel on a closed box).
  const bool dropped = SendMessageA(control.Window, CB_GETDROPPEDSTATE, 0, 0) != 0;
  const bool settled = code == CBN_CLOSEUP || (code == CBN_SELCHANGE && !dropped);
  if (!settled) return;
  const int index = static_cast<int>(SendMessageA(control.Window, CB_GETCURSEL, 0, 0));
  // An unchanged choice runs nothing, so opening the list and closing it on the same entry is
  // silent.
  if (index == control.Index) return;
  control.Index = index;
  if (control.OnIndex) {
    const std::function<void(int)> handler = control.OnIndex;
    handler(index);
  }
}

void TControls::Rescale(int dpi, HFONT font) {
  CurrentDpi = dpi;
  CurrentFont = font;
  for (const auto& [window, owner] : ByWindow)
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Then all controls are placed again at the new DPI, and each label is measured in the new font.
  for (const auto& control : Controls) Place(*control);
}
