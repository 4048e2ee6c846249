#include "win/Appicon.h"

#include <map>
#include <utility>

#include "win/Dpi.h"

HICON AppIcon(bool small, int dpi) {
  // Loaded once per size and kept for the program's life: windows hold on
  // to the handles they were given.
  static std::map<std::pair<bool, int>, HICON> loaded;
  const auto key = std::make_pair(small, dpi);
  const auto found = loaded.find(key);
  if (found != loaded.end()) return found->second;
  const int size = GetSystemMetricsForDpi(small ? SM_CXSMICON : SM_CXICON, static_cast<UINT>(dpi));
  auto icon = static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  loaded[key] = icon;
  return icon;
}

void GiveAppIcon(HWND window) {
  const int dpi = WindowDpi(window);
  if (HICON big = AppIcon(false, dpi)) SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  if (HICON small = AppIcon(true, dpi)) SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

namespace {

LRESULT CALLBACK IconOnActivate(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    auto* window = reinterpret_cast<HWND>(wParam);
    // A window that has an icon of its own keeps it.
    if (!SendMessageA(window, WM_GETICON, ICON_SMALL, 0)) GiveAppIcon(window);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

TAppIconForSystemDialogs::TAppIconForSystemDialogs()
    : Hook(SetWindowsHookExA(WH_CBT, IconOnActivate, nullptr, GetCurrentThreadId())) {}

TAppIconForSystemDialogs::~TAppIconForSystemDialogs() {
  if (Hook) UnhookWindowsHookEx(Hook);
}
