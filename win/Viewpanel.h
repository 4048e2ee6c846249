// A form's widget side on Win32, and the one builder of Win32 controls from
// a form's table (desk/Form.h): a panel, a child window of the main window's
// client area (a view) or of a dialog, holding the form's controls
// (TControls, by form name) and, adopted among them by name, its memos,
// string grids and progress bars, each made at its design place with its
// event going to its row's handler. It draws the seam's calls on them, and
// places the controls that follow the frame's size whenever it changes. A
// form with a drop handler takes files dropped from Explorer
// (DragAcceptFiles, WM_DROPFILES) and hands the first to the handler.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <map>
#include <memory>
#include <string>

#include "desk/Form.h"
#include "desk/Widgetside.h"
#include "win/Controls.h"
#include "win/Hints.h"

class TMemo;
class TProgressBar;
class TStringGrid;

class TViewPanel : public TWidgetSide {
 public:
  // A hidden panel on parent, of the form's design size (at 96 DPI).
  TViewPanel(HWND parent, const TForm& form);
  ~TViewPanel() override;

  HWND Handle() const { return Panel; }
  TControls& Controls() { return *Ctl; }
  const TControls& Controls() const { return *Ctl; }
  // Null when the view has no such control.
  TMemo* Memo(const std::string& name) const;
  TStringGrid* Grid(const std::string& name) const;
  TProgressBar* Bar(const std::string& name) const;
  HWND HintWindow() const { return Hints ? Hints->Handle() : nullptr; }
  // What a control needs to show a text in full, in design pixels: the
  // text in the panel's font, with an edit's frame and margins or a combo
  // box's frame and button.
  TTextNeed TextNeed();

  // TWidgetSide.
  void SetText(const std::string& control, const std::string& text) override;
  void SetHint(const std::string& control, const std::string& text) override;
  void SetVisible(const std::string& control, bool visible) override;
  void SetEnabled(const std::string& control, bool enabled) override;
  void SetItems(const std::string& control, const std::vector<std::string>& items) override;
  void SetItemIndex(const std::string& control, int index) override;
  void SetItemHints(const std::string& control, const std::vector<std::string>& hints) override;
  void MoveToLeftOf(const std::string& control, const std::string& other) override;
  int TextWidth(const std::string& control, const std::string& text) override;
  void MemoClear(const std::string& control) override;
  void MemoAppend(const std::string& control, const std::vector<std::string>& lines) override;
  void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) override;
  void GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) override;
  void GridSetRowCount(const std::string& control, int rows) override;
  void GridSetColWidth(const std::string& control, int col, int width) override;
  void GridSetCell(const std::string& control, int col, int row, const std::string& text) override;
  void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                       int32_t length) override;
  void GridShowRows(const std::string& control, int rowCount,
                    std::function<std::string(int col, int row)> cell) override;
  void ShowBar(const std::string& control, const TBarState& bar) override;

 private:
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The control of a row, with its design state.
  void Build(const TControlRow& row);
  // Made here and adopted by name; bounds in pixels at 96 DPI.
  TMemo& AddMemo(const std::string& name, const TRect& bounds);
  TStringGrid& AddGrid(const std::string& name, const TRect& bounds);
  TProgressBar& AddBar(const std::string& name, const TRect& bounds);
  // The panel's client area changed; width and height in pixels at 96 DPI.
  void FitToFrame(int width, int height);
  // WM_DROPFILES: the first file to the form's drop handler.
  void FileDropped(HDROP drop);
  TMemo& NeedMemo(const std::string& name) const;
  TStringGrid& NeedGrid(const std::string& name) const;

  TForm Design;
  bool Built = false;
  HWND Panel = nullptr;
  HFONT OwnFont = nullptr;  // when the parent has none to lend
  std::unique_ptr<TControls> Ctl;
  std::unique_ptr<THints> Hints;
  std::map<std::string, std::unique_ptr<TMemo>> Memos;
  std::map<std::string, std::unique_ptr<TStringGrid>> Grids;
  std::map<std::string, std::unique_ptr<TProgressBar>> Bars;
};

// The fill of the progress bar for a look: the system's highlight while a
// run is under way or after one completed, FailedBarColour after a failure,
// the system's dark grey (the shadow of 3-D elements) after a stop.
COLORREF BarFill(TBarLook look);
