// A read-only memo of text lines, on a virtual list view (LVS_OWNERDATA, one
// column, no header) rather than a multi-line EDIT: the list view asks for the
// lines in sight only, so showing a HEX file of 45 000 lines costs the same as
// showing ten, where an EDIT copies the whole text in and works out every line
// break before it paints (bench/windows measures both). Lines handed over with
// ShowLines are shared, not copied. Ctrl+C copies the selected lines. A list
// view shows 259 characters of a row: a longer line (a HEX record of over 124
// data bytes) is cut on screen, not in the copy or in Lines.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "win/Controlhost.h"

class TMemo : public TControlHost {
 public:
  // Bounds in pixels at 96 DPI.
  TMemo(HWND parent, int left, int top, int width, int height);

  HWND ListView() const { return List; }

  void Clear();
  // Shows the lines (kept alive by the pointer) in place of the memo's text.
  void ShowLines(std::shared_ptr<const std::vector<std::string>> lines);
  void Append(const std::vector<std::string>& lines);

  int Count() const;
  std::string Line(int index) const;
  std::vector<std::string> Lines() const;

 protected:
  LRESULT OnNotify(NMHDR* header) override;
  void OnResize(int width, int height) override;
  void OnFont(HFONT font) override;

 private:
  const std::string& At(int index) const;
  void Refresh(bool all);
  void FitColumn();
  void CopySelection();

  HWND List = nullptr;
  std::shared_ptr<const std::vector<std::string>> Shared;
  std::vector<std::string> Own;
  size_t Widest = 0;
};
