#include "win/Dpi.h"

int ScaleToDpi(int designPixels, int dpi) { return MulDiv(designPixels, dpi, DesignDpi); }

int WindowDpi(HWND window) {
  if (window) return static_cast<int>(GetDpiForWindow(window));
  return static_cast<int>(GetDpiForSystem());
}

HFONT MakeMessageFont(int dpi) {
  // The wide structure: the call for a given DPI has no ANSI form.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // The metrics for the window's own DPI: the plain call gives them for the
  // system DPI, which is wrong on a second monitor of another scale.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return MakePointFont("MS Shell Dlg", 8, dpi);
    metrics.lfMessageFont.lfHeight =
        MulDiv(metrics.lfMessageFont.lfHeight, dpi, static_cast<int>(GetDpiForSystem()));
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

HFONT MakePointFont(const char* face, int points, int dpi) {
  LOGFONTA font{};
  // Negative: the character height (points at dpi), not the cell height.
  font.lfHeight = -MulDiv(points, dpi, 72);
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, int dpi) {
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectExForDpi(&r, style, menu ? TRUE : FALSE, exStyle, static_cast<UINT>(dpi));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

TScreenRect WorkAreaOf(HWND window) {
  HMONITOR monitor = window ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoA(monitor, &info))
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const RECT& r = info.rcWork;
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}
