/*
 * Hosts an unthemed progress bar control and subclasses it, so that WM_PAINT reaches Paint. Paint
 * has the control draw itself into an off-screen bitmap, then draws the text twice over it. Each
 * pass is clipped to the filled part or to the rest and uses its own readable colour. The text
 * lives as the bar's window text, and the fill colour is cached in FillColour.
 */
#include "win/Progressbar.h"

#include <commctrl.h>
#include <uxtheme.h>

#include "desk/Barcolours.h"
#include "win/Wintext.h"

// Converts to TColour and back so that the shared contrast rule in desk/Barcolours.h picks the
// colour.
COLORREF ReadableTextOn(COLORREF fill) {
  const TColour text = ReadableTextOn(TColour{GetRValue(fill), GetGValue(fill), GetBValue(fill)});
  return RGB(text.Red, text.Green, text.Blue);
}

TProgressBar::TProgressBar(HWND parent, int left, int top, int width, int height)
    : TControlHost(parent, left, top, width, height) {
  RECT client;
  GetClientRect(Handle(), &client);
  BarWindow = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, client.right,
                              client.bottom, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // Unthemed: a theme draws its own fill and ignores the colour we set.
  SetWindowTheme(BarWindow, L" ", L" ");
  // The object's pointer goes in as the subclass data; BarProc casts it back to reach Paint.
  SetWindowSubclass(BarWindow, BarProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(BarWindow, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
}

void TProgressBar::OnResize(int width, int height) {
  if (BarWindow) MoveWindow(BarWindow, 0, 0, width, height, TRUE);
}

void TProgressBar::OnFont(HFONT font) {
  // Paint selects Font() itself, so a new font only needs a repaint.
  if (BarWindow) InvalidateRect(BarWindow, nullptr, TRUE);
}

void TProgressBar::SetRange(int minimum, int maximum) {
  // PBM_SETRANGE32 takes limits beyond 16 bits, unlike PBM_SETRANGE.
  SendMessageW(BarWindow, PBM_SETRANGE32, minimum, maximum);
}

void TProgressBar::SetPosition(int value) { SendMessageW(BarWindow, PBM_SETPOS, value, 0); }

int TProgressBar::Position() const { return static_cast<int>(SendMessageW(BarWindow, PBM_GETPOS, 0, 0)); }

void TProgressBar::SetText(const std::string& text) {
  // The same text again costs no repaint.
  if (Text() == text) return;
  SetWindowTextW(BarWindow, AnsiToWide(text).c_str());
  InvalidateRect(BarWindow, nullptr, FALSE);
}

std::string TProgressBar::Text() const {
  // The buffer has one extra place for the terminating null, and it is then cut to the count
  // GetWindowTextW returns.
  std::wstring text(GetWindowTextLengthW(BarWindow) + 1, L'\0');
  text.resize(GetWindowTextW(BarWindow, text.data(), static_cast<int>(text.size())));
  return WideToLatin1(text);
}

void TProgressBar::SetFill(COLORREF fill) {
  if (fill == FillColour) return;
  FillColour = fill;
  SendMessageW(BarWindow, PBM_SETBARCOLOR, 0, fill);
  InvalidateRect(BarWindow, nullptr, FALSE);
}

COLORREF TProgressBar::Fill() const { return FillColour; }

void TProgressBar::Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The bar drawn by the control into a bitmap, the text over it, then the
  // whole onto the screen at once: no flicker while the value moves.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  // DefSubclassProc passes WM_PRINTCLIENT on to the control itself, which paints the bar and its
  // background into the memory bitmap.
  DefSubclassProc(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);

  const std::wstring text = AnsiToWide(Text());
  if (!text.empty()) {
    // With TRUE, PBM_GETRANGE returns the low limit; with FALSE, the high one.
    const int minimum = static_cast<int>(SendMessageW(window, PBM_GETRANGE, TRUE, 0));
    const int maximum = static_cast<int>(SendMessageW(window, PBM_GETRANGE, FALSE, 0));
    const int value = static_cast<int>(SendMessageW(window, PBM_GETPOS, 0, 0));
    RECT filled = client;
    // A width of 200, a range of 0 to 100 and a value of 25 give a filled part ending at 50. An
    // empty or inverted range fills nothing.
    if (maximum > minimum)
      filled.right = client.left + MulDiv(client.right - client.left, value - minimum, maximum - minimum);
    else
      filled.right = client.left;
    RECT rest = client;
    rest.left = filled.right;
    const COLORREF fill = FillColour == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : FillColour;
    const COLORREF background = GetSysColor(COLOR_BTNFACE);

    HGDIOBJ oldFont = SelectObject(memory, Font());
    SetBkMode(memory, TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    // Both passes lay the text out on the whole client rectangle, and only the clip differs. Where
    // the fill's edge cuts through a letter, each half gets the colour that suits its side.
    for (const auto& [part, on] : {std::pair{filled, fill}, std::pair{rest, background}}) {
      // An empty part is skipped, for example the filled part at the minimum or the rest at the
      // maximum.
      if (part.right <= part.left) continue;
      HRGN clip = CreateRectRgnIndirect(&part);
      SelectClipRgn(memory, clip);
      SetTextColor(memory, ReadableTextOn(on));
      RECT area = client;
      DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &area, format);
      SelectClipRgn(memory, nullptr);
      DeleteObject(clip);
    }
    SelectObject(memory, oldFont);
  }
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(window, &ps);
}

LRESULT CALLBACK TProgressBar::BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self) {
  switch (message) {
    case WM_PAINT:
      reinterpret_cast<TProgressBar*>(self)->Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // Paint draws everything
    case WM_NCDESTROY:
      // The subclass is taken off as the window is destroyed, before the object it points to can
      // go.
      RemoveWindowSubclass(window, BarProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}
