/*
 * Keeps the memo's lines in two parts: the shared lines from ShowLines, followed by the copies
 * that Append adds. Count, At and Line index across both parts. The list view is in owner-data
 * mode and asks for each row's text through LVN_GETDISPINFOW, which Line answers. Widest follows
 * the longest line so that FitColumn can size the one column. Refresh passes the new count to the
 * list view after each change.
 */
#include "win/Memo.h"

#include <commctrl.h>

#include <algorithm>

#include "win/Wintext.h"

TMemo::TMemo(HWND parent, int left, int top, int width, int height) : TControlHost(parent, left, top, width, height) {
  RECT client;
  GetClientRect(Handle(), &client);
  List = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER |
                             LVS_SHOWSELALWAYS,
                         0, 0, client.right, client.bottom, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // Full-row selection lets a click anywhere on the row select the line.
  ListView_SetExtendedListViewStyle(List, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
  SendMessageW(List, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  LVCOLUMNW column = {};
  column.mask = LVCF_WIDTH;
  column.cx = client.right;
  SendMessageW(List, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

void TMemo::OnResize(int width, int height) {
  if (List) MoveWindow(List, 0, 0, width, height, TRUE);
}

void TMemo::OnFont(HFONT font) {
  if (!List) return;
  SendMessageW(List, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  FitColumn();
}

int TMemo::Count() const { return static_cast<int>((Shared ? Shared->size() : 0) + Own.size()); }

const std::string& TMemo::At(int index) const {
  const int shared = Shared ? static_cast<int>(Shared->size()) : 0;
  // With 3 shared lines and 2 own lines, index 4 gives Own[1]. There is no range check here; Line
  // does that check.
  return index < shared ? (*Shared)[index] : Own[index - shared];
}

// An index out of range gives an empty string instead of failing.
std::string TMemo::Line(int index) const { return index >= 0 && index < Count() ? At(index) : std::string(); }

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(Count());
  for (int i = 0; i < Count(); ++i) lines.push_back(At(i));
  return lines;
}

void TMemo::Refresh(bool all) {
  // Appended lines leave the rows in sight as they are and the view where it is.
  ListView_SetItemCountEx(List, Count(), all ? 0 : LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  // A full refresh also repaints the rows in sight, since the lines under them may have changed.
  if (all) InvalidateRect(List, nullptr, TRUE);
  FitColumn();
}

void TMemo::FitColumn() {
  // The one column as wide as the widest line (in digits: HEX lines are
  // digits), at least the memo's width, so that a long line scrolls sideways.
  HDC dc = GetDC(List);
  HGDIOBJ old = SelectObject(dc, Font());
  SIZE digit = {};
  GetTextExtentPoint32W(dc, L"0", 1, &digit);
  SelectObject(dc, old);
  ReleaseDC(List, dc);
  RECT client;
  GetClientRect(List, &client);
  // The two extra digits give some margin. For example, a widest line of 43 characters with a
  // 7-pixel digit makes the column 315 pixels wide.
  const int width = static_cast<int>(Widest + 2) * digit.cx;
  ListView_SetColumnWidth(List, 0, std::max<int>(width, client.right));
}

void TMemo::Clear() {
  Shared.reset();
  Own.clear();
  Widest = 0;
  Refresh(true);
}

void TMemo::ShowLines(std::shared_ptr<const std::vector<std::string>> lines) {
  Shared = std::move(lines);
  Own.clear();
  // Widest starts again from the new lines only, because the appended lines were just dropped.
  Widest = 0;
  if (Shared)
    for (const std::string& s : *Shared) Widest = std::max(Widest, s.size());
  Refresh(true);
}

void TMemo::Append(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  for (const std::string& s : lines) {
    // Appended lines are copies; Widest only grows here.
    Own.push_back(s);
    Widest = std::max(Widest, s.size());
  }
  Refresh(false);
}

void TMemo::CopySelection() {
  std::wstring text;
  // Goes through the selected rows in order and joins them with CRLF, with none at the end.
  for (int i = ListView_GetNextItem(List, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(List, i, LVNI_SELECTED)) {
    if (!text.empty()) text += L"\r\n";
    text += AnsiToWide(Line(i));
  }
  // Nothing selected, or a clipboard that can't be opened, leaves the clipboard as it was.
  if (text.empty() || !OpenClipboard(Handle())) return;
  EmptyClipboard();
  // The size counts the terminating null, which is copied too.
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    // On success the clipboard owns the memory; only a failed hand-over frees it here.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

LRESULT TMemo::OnNotify(NMHDR* header) {
  if (header->hwndFrom != List) return 0;
  if (header->code == LVN_GETDISPINFOW) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(header)->item;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
      const std::wstring shown = AnsiToWide(Line(item.iItem));
      // The text is cut to fit the list view's buffer, keeping room for the terminating null.
      const size_t n = std::min(shown.size(), static_cast<size_t>(item.cchTextMax - 1));
      std::copy_n(shown.data(), n, item.pszText);
      item.pszText[n] = L'\0';
    }
  } else if (header->code == LVN_KEYDOWN) {
    const auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
    // The high bit of GetKeyState is set while Ctrl is down.
    if (key->wVKey == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) CopySelection();
  }
  return 0;
}
