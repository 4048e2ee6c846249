// Forms are laid out in pixels at 96 DPI, as designed; on a screen of
// another DPI every position, size and font grows with it. The process
// declares itself per-monitor aware (manifest), so the system does not
// stretch the bitmap of the window instead.
#pragma once

#include <windows.h>

#include "desk/Windowplace.h"

inline constexpr int DesignDpi = 96;

// Design pixels at dpi.
int ScaleToDpi(int designPixels, int dpi);
// The DPI of the monitor a window is on; the system DPI for a window not
// made yet (null).
int WindowDpi(HWND window);
// The system's message-box font at dpi, for every form that names no font
// of its own. The caller deletes it (DeleteObject).
HFONT MakeMessageFont(int dpi);
// A named font of points at dpi ("MS Sans Serif", 8 for the settings
// dialog). The caller deletes it.
HFONT MakePointFont(const char* face, int points, int dpi);
// The work area (the screen less its task bar) of the monitor a window is
// on; the primary monitor's for none.
TScreenRect WorkAreaOf(HWND window);
// The outer size of a window whose client area is clientWidth by
// clientHeight device pixels, with the given styles and menu.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, bool menu, int dpi);
