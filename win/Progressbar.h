// A progress bar (msctls_progress32) with a text across it. The bar is drawn
// unthemed and smooth, so that its fill colour is the one we set and the text
// can be given a colour that reads well on it: over the filled part in black
// or white, whichever stands out more against the fill, over the rest in the
// same way against the background. The text is also the bar's window text,
// for screen readers and outside tools.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "win/Controlhost.h"

class TProgressBar : public TControlHost {
 public:
  // Bounds in pixels at 96 DPI.
  TProgressBar(HWND parent, int left, int top, int width, int height);

  HWND Bar() const { return BarWindow; }

  void SetRange(int minimum, int maximum);
  void SetPosition(int value);
  void SetText(const std::string& text);
  std::string Text() const;
  // The fill; CLR_DEFAULT: the system's highlight colour.
  void SetFill(COLORREF fill);
  COLORREF Fill() const;
  int Position() const;

 protected:
  void OnResize(int width, int height) override;
  void OnFont(HFONT font) override;

 private:
  static LRESULT CALLBACK BarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR self);
  void Paint(HWND window);

  HWND BarWindow = nullptr;
  COLORREF FillColour = CLR_DEFAULT;
};

// Black or white, whichever has the higher contrast against the colour.
COLORREF ReadableTextOn(COLORREF fill);
