// The system's own controls placed at their design positions (left, top,
// width, height in 96-DPI pixels, scaled to the window's DPI), named after
// their form names ("bOpen", "cbPort") and with their events forwarded to
// handlers. One TControls holds the controls of one window (a form, a
// view, a dialog); the window procedure hands it every WM_COMMAND.
//
// Each control carries its name as a window property (ControlNameProperty,
// a global atom), so that a test or an outside tool finds it by name
// through EnumChildWindows, from this process or another one.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desk/Form.h"

inline constexpr const char* ControlNameProperty = "QmssControlName";

// The form name of a control made by TControls; empty for any other window.
std::string ControlName(HWND control);
// The first child (at any depth) of parent with that form name; null when none.
HWND FindControl(HWND parent, const std::string& name);

// The dropped-down list of a combo box at design size (a closed one is
// EditHeight high).
inline constexpr int ComboListHeight = 200;

class TControls {
 public:
  // The controls are made on parent with font (not owned; it must outlive
  // the controls or be replaced through Rescale) at dpi.
  TControls(HWND parent, int dpi, HFONT font);
  // Drops the names; the windows themselves go with their parent.
  ~TControls();
  TControls(const TControls&) = delete;
  TControls& operator=(const TControls&) = delete;

  HWND Parent() const { return ParentWindow; }
  int Dpi() const { return CurrentDpi; }
  HFONT Font() const { return CurrentFont; }
  // Design pixels at this window's DPI.
  int Px(int designPixels) const;

  // A label as wide and high as its text (it grows with a new text).
  HWND Label(const std::string& name, const std::string& text, int left, int top);
  // A read-only edit, out of the tab order.
  HWND ReadOnlyEdit(const std::string& name, int left, int top, int width);
  HWND Button(const std::string& name, const std::string& caption, int left, int top, int width, int height,
              std::function<void()> onClick);
  // A pick-from-list combo box (drop-down list). onChange gets the index
  // the user chose, once the box shows it closed (an entry passed over in
  // the dropped list and given up is none); setting the index in code runs
  // nothing.
  HWND ComboBox(const std::string& name, int left, int top, int width, std::function<void(int)> onChange);
  // A check box: onChange gets 1 once checked, 0 once cleared; SetItemIndex
  // sets it (1 or 0).
  HWND CheckBox(const std::string& name, const std::string& caption, int left, int top, int width, int height,
                std::function<void(int)> onChange);
  HWND GroupBox(const std::string& name, const std::string& caption, int left, int top, int width, int height);
  // A captioned box of exclusive radio items (SetItems, SetItemIndex), one
  // column, spread evenly over the box. onClick gets the index clicked,
  // after the item was checked.
  HWND RadioGroup(const std::string& name, const std::string& caption, int left, int top, int width, int height,
                  std::function<void(int)> onClick);
  // A control made elsewhere (memo, list view, progress bar): named, given
  // the font, placed and rescaled as the others. Events stay with its maker.
  HWND Adopt(const std::string& name, HWND control, int left, int top, int width, int height);

  // Null when no control has that name.
  HWND Find(const std::string& name) const;

  // Caption, label or edit text. A label is resized to the text.
  void SetText(const std::string& name, const std::string& text);
  std::string Text(const std::string& name) const;
  // The control's own visible flag (a radio group with its items).
  void SetVisible(const std::string& name, bool visible);
  bool IsVisible(const std::string& name) const;
  void SetEnabled(const std::string& name, bool enabled);
  bool IsEnabled(const std::string& name) const;
  // Combo box and radio group: the items replace the old ones and nothing
  // is selected.
  void SetItems(const std::string& name, const std::vector<std::string>& items);
  std::vector<std::string> Items(const std::string& name) const;
  // -1 or an index out of range: nothing selected.
  void SetItemIndex(const std::string& name, int index);
  int ItemIndex(const std::string& name) const;
  // Design pixels; a negative value keeps that coordinate or extent.
  void SetBounds(const std::string& name, int left, int top, int width = -1, int height = -1);
  RECT DesignBounds(const std::string& name) const;  // left, top, right, bottom

  // From the parent's window procedure: runs the handler of a control's
  // WM_COMMAND; false when the message is not from one of these controls.
  bool Command(WPARAM wParam, LPARAM lParam);
  // The window moved to a monitor of another DPI (WM_DPICHANGED): every
  // control is placed and lettered anew.
  void Rescale(int dpi, HFONT font);

 private:
  enum class TKind { Label, Edit, Button, ComboBox, GroupBox, RadioGroup, CheckBox, Adopted };
  struct TControl {
    std::string Name;
    TKind Kind;
    HWND Window = nullptr;
    int Left = 0, Top = 0, Width = 0, Height = 0;  // design pixels
    ATOM NameAtom = 0;
    std::vector<HWND> Items;  // radio group
    int Index = -1;           // radio group; combo box: the entry last shown closed
    std::function<void()> OnClick;
    std::function<void(int)> OnIndex;
  };

  HWND Make(TKind kind, const std::string& name, const char* windowClass, const std::string& text, DWORD style,
            DWORD exStyle, int left, int top, int width, int height);
  TControl& Add(TKind kind, const std::string& name, HWND window, int left, int top, int width, int height);
  TControl* Get(const std::string& name) const;
  TControl& Need(const std::string& name) const;
  void Place(const TControl& control);
  void PlaceRadioItems(const TControl& group);
  void CheckRadioItem(TControl& group, int index);
  void ComboCommand(TControl& control, WORD code);
  SIZE TextSize(const std::string& text) const;
  void Name(HWND window, TControl& control);

  HWND ParentWindow;
  int CurrentDpi;
  HFONT CurrentFont;
  int NextId = 1000;
  std::vector<std::unique_ptr<TControl>> Controls;
  std::map<std::string, TControl*> ByName;
  // The window of a control or radio item, with the item's index (-1 for
  // the control itself).
  std::map<HWND, std::pair<TControl*, int>> ByWindow;
};
