#include "win/Hints.h"

#include <commctrl.h>

#include "win/Wintext.h"

THints::THints(HWND owner) : Owner(owner) {
  Tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
  // A long hint (a whole state text) wraps instead of running off the screen.
  SendMessageW(Tip, TTM_SETMAXTIPWIDTH, 0, 600);
}

THints::~THints() {
  if (Tip) DestroyWindow(Tip);
}

void THints::Set(HWND control, const std::string& text) {
  if (!Tip || !control) return;
  std::wstring wide = AnsiToWide(text);
  TTTOOLINFOW tool = {};
  // The size every version of the control takes (a larger one is refused by
  // the controls of before version 6).
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = Owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = wide.data();
  const bool known = Tools.count(control) > 0;
  if (text.empty()) {
    if (known) SendMessageW(Tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    Tools.erase(control);
  } else if (known) {
    SendMessageW(Tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else if (SendMessageW(Tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
    Tools.insert(control);
  }
}
