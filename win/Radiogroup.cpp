/*
 * Lays out a group box that fills the host, with radio buttons inside it. SetItems makes the
 * buttons with child ids starting at 1, and Arrange spreads them evenly down the frame. OnCommand
 * maps a click's id back to a 0-based index for OnClick. The choice is read from and written to
 * the buttons themselves.
 */
#include "win/Radiogroup.h"

#include "win/Wintext.h"

namespace {
// Room for the caption above the first item and the frame around them, at 96 DPI.
constexpr int CaptionRoom = 16;
constexpr int FrameRoom = 8;
constexpr int ItemLeft = 8;
}  // namespace

TRadioGroup::TRadioGroup(HWND parent, const std::string& caption, int left, int top, int width, int height)
    : TControlHost(parent, left, top, width, height) {
  // The box is made with no size; Arrange gives it the host's client area.
  GroupBox = CreateWindowExW(0, L"BUTTON", Latin1ToWide(caption).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0,
                             0, 0, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(GroupBox, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  Arrange();
}

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  // Every old button goes, so a new list starts with none checked.
  for (HWND b : Buttons) DestroyWindow(b);
  Buttons.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    // The first item starts the group: the arrow keys move among the items.
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
    // The child id is the index plus 1, keeping 0 free; OnCommand subtracts the 1 again.
    HWND b = CreateWindowExW(0, L"BUTTON", Latin1ToWide(items[i]).c_str(), style, 0, 0, 0, 0, Handle(),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), GetModuleHandleW(nullptr),
                             nullptr);
    SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    Buttons.push_back(b);
  }
  Arrange();
}

void TRadioGroup::Arrange() {
  RECT client;
  GetClientRect(Handle(), &client);
  MoveWindow(GroupBox, 0, 0, client.right, client.bottom, TRUE);
  if (Buttons.empty()) return;
  // The items share the height inside the frame evenly, as a VCL radio group
  // spreads them.
  const int top = Scaled(CaptionRoom);
  const int inner = client.bottom - top - Scaled(FrameRoom);
  // If Scaled returns its values unchanged, a height of 105 leaves 105 - 16 - 8 = 81. Three items
  // then get a step of 27 and sit at y 21, 48 and 75. The rest of the integer division stays at
  // the bottom.
  const int step = inner / static_cast<int>(Buttons.size());
  const int itemHeight = Scaled(17);
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const int y = top + static_cast<int>(i) * step + (step - itemHeight) / 2;
    MoveWindow(Buttons[i], Scaled(ItemLeft), y, client.right - Scaled(2 * ItemLeft), itemHeight, TRUE);
  }
}

void TRadioGroup::OnResize(int width, int height) {
  if (GroupBox) Arrange();
}

void TRadioGroup::OnFont(HFONT font) {
  SendMessageW(GroupBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  for (HWND b : Buttons) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int TRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < Buttons.size(); ++i)
    if (SendMessageW(Buttons[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  // -1 when no button is checked.
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  // An index outside the items unchecks every button.
  for (size_t i = 0; i < Buttons.size(); ++i)
    SendMessageW(Buttons[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioGroup::OnCommand(WORD code, WORD id, HWND control) {
  // Only clicks, and only ids from 1 to the number of buttons, count; other notifications are
  // ignored.
  if (code != BN_CLICKED || id < 1 || id > Buttons.size()) return;
  if (OnClick) OnClick(id - 1);
}
