// The tooltips of one window's controls: one tooltip control that shows the
// hint of whichever control the mouse rests on.
#pragma once

#include <windows.h>

#include <set>
#include <string>

class THints {
 public:
  explicit THints(HWND owner);
  ~THints();
  THints(const THints&) = delete;
  THints& operator=(const THints&) = delete;

  // Empty text: no hint.
  void Set(HWND control, const std::string& text);
  HWND Handle() const { return Tip; }

 private:
  HWND Owner;
  HWND Tip = nullptr;
  std::set<HWND> Tools;
};
