// A radio group: a captioned group box of exclusive radio buttons with an item
// index (-1 when none is selected). OnClick runs with the item's index when
// the user picks an item; SetItemIndex does not run it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "win/Controlhost.h"

class TRadioGroup : public TControlHost {
 public:
  // Bounds in pixels at 96 DPI.
  TRadioGroup(HWND parent, const std::string& caption, int left, int top, int width, int height);

  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(Buttons.size()); }
  HWND Box() const { return GroupBox; }
  HWND Button(int index) const { return Buttons.at(index); }

  std::function<void(int index)> OnClick;

 protected:
  void OnCommand(WORD code, WORD id, HWND control) override;
  void OnResize(int width, int height) override;
  void OnFont(HFONT font) override;

 private:
  void Arrange();

  HWND GroupBox = nullptr;
  std::vector<HWND> Buttons;
};
