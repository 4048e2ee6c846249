#include "win/Aboutbox.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "desk/Abouttext.h"
#include "win/Dpi.h"

namespace {

constexpr int Margin = 16;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// The text with the system's line ends, for a multi-line edit.
std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// The size of the text in the font, in design pixels.
SIZE TextExtent(const std::string& text, HFONT font, int dpi) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return SIZE{MulDiv(r.right, DesignDpi, dpi), MulDiv(r.bottom, DesignDpi, dpi)};
}

std::string TrimmedAboutText(const TFMain& main) {
  std::string text = AboutText(main, ToolkitLine());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string ToolkitLine() {
  // The common controls this program is bound to: the module that holds a
  // function it calls (by name it could be another copy).
  HMODULE comctl = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&InitCommonControlsEx), &comctl);
  std::string version;
  if (comctl) {
    auto getVersion = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
    DLLVERSIONINFO info{};
    info.cbSize = sizeof(info);
    if (getVersion && getVersion(&info) == S_OK)
      version = std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
  }
  // Version 6 is the side-by-side assembly the manifest names; its folder
  // carries the assembly's version ("..._6595b64144ccf1df_6.0.2600.2982_...").
  // Wine's DLL says 5.81 in either build, so the folder is what tells.
  char path[MAX_PATH] = "";
  if (comctl) GetModuleFileNameA(comctl, path, MAX_PATH);
  const std::string file = path;
  const std::string key = "6595b64144ccf1df_";
  const size_t at = file.find(key);
  std::string line = "Win32 common controls ";
  if (at == std::string::npos) {
    line += version.empty() ? "(version unknown)" : version;
  } else {
    const size_t start = at + key.size();
    line += "6 (side-by-side " + file.substr(start, file.find('_', start) - start) + ")";
    if (!version.empty()) line += ", its DllGetVersion " + version;
  }
  return line;
}

TAboutBox::TAboutBox(HWND owner, const TFMain& main)
    : Dialog(owner, "About", 400, 300, MakeMessageFont(WindowDpi(owner)), true),
      Controls(Dialog.Handle(), Dialog.Dpi(), Dialog.Font()) {
  const std::string text = TrimmedAboutText(main);
  const SIZE extent = TextExtent(text, Dialog.Font(), Dialog.Dpi());
  const int width = extent.cx + 2 * Margin + 8;
  const int height = extent.cy + 3 * Margin + ButtonHeight + 8;
  // Sized to its text now that the text is known.
  RECT outer{0, 0, ScaleToDpi(width, Dialog.Dpi()), ScaleToDpi(height, Dialog.Dpi())};
  AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(Handle(), GWL_EXSTYLE)), static_cast<UINT>(Dialog.Dpi()));
  RECT ownerRect{};
  if (owner) GetWindowRect(owner, &ownerRect);
  const int w = outer.right - outer.left, h = outer.bottom - outer.top;
  const int left = owner ? ownerRect.left + (ownerRect.right - ownerRect.left - w) / 2 : 0;
  const int top = owner ? ownerRect.top + (ownerRect.bottom - ownerRect.top - h) / 2 : 0;
  SetWindowPos(Handle(), nullptr, left > 0 ? left : 0, top > 0 ? top : 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);

  // A read-only edit without a frame: the paths can be selected and copied.
  HWND edit = CreateWindowExA(0, "EDIT", WithCrLf(text).c_str(),
                              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_TABSTOP, 0, 0, 0, 0, Handle(),
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  Controls.Adopt("lText", edit, Margin, Margin, extent.cx + 8, extent.cy + 4);
  Controls.Button("BOk", "OK", width - Margin - ButtonWidth, height - Margin - ButtonHeight, ButtonWidth,
                  ButtonHeight, [this] { Dialog.EndModal(); });
  SendMessageA(Controls.Find("BOk"), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  Dialog.Controls = &Controls;
  // Enter, Escape and the close button close it as OK does.
  Dialog.OnCommand = [this](int) { Dialog.EndModal(); };
}
