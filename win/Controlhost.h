// A small window of our own that holds the native controls of one composite
// control (a grid's list view, a radio group's buttons) and takes their
// notifications, so that the control works inside any parent window: the
// parent needs no routing of WM_NOTIFY or WM_COMMAND for it.
#pragma once

#include <windows.h>

class TControlHost {
 public:
  TControlHost(const TControlHost&) = delete;
  TControlHost& operator=(const TControlHost&) = delete;
  virtual ~TControlHost();

  // The host window: move, show and hide the control through it.
  HWND Handle() const { return Host; }
  // Bounds in pixels at 96 DPI; scaled to the window's DPI.
  void SetBounds(int left, int top, int width, int height);
  void SetVisible(bool visible);
  // Pixels at 96 DPI in the window's DPI.
  int Scaled(int pixels) const;

 protected:
  // A host child of parent at the bounds (pixels at 96 DPI), with the
  // parent's font.
  TControlHost(HWND parent, int left, int top, int width, int height);

  // Notifications and commands of the controls inside; answered 0 when not
  // handled.
  virtual LRESULT OnNotify(NMHDR* header) { return 0; }
  virtual void OnCommand(WORD code, WORD id, HWND control) {}
  // The host's client area changed size.
  virtual void OnResize(int width, int height) {}
  // The font every control inside shows.
  HFONT Font() const { return CurrentFont; }
  virtual void OnFont(HFONT font) {}

 private:
  static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Host = nullptr;
  HFONT CurrentFont = nullptr;
};
