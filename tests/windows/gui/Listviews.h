// A plain top-level window for the widget tests to put controls on, shown so
// that the controls paint (one for the whole run; the controls go with their
// owners), and helpers that read back what a list view shows.
#pragma once

#include <windows.h>

#include <string>

class TTestWindow {
 public:
  TTestWindow();
  ~TTestWindow();
  HWND Handle() const { return Window; }

 private:
  HWND Window = nullptr;
};

// Serves the window messages that are waiting.
void PumpMessages();
// The text the list view shows in a cell (asks the control, which asks its owner).
std::string ListViewText(HWND list, int item, int subItem);
std::string ListViewColumnText(HWND list, int column);
int ListViewColumnWidth(HWND list, int column);
int ListViewItemCount(HWND list);
std::string WindowText(HWND window);
// The colour of a pixel of a window as painted (after a synchronous paint).
COLORREF PaintedPixel(HWND window, int x, int y);
