// The seam between the desktop logic and a toolkit. Each view and the
// settings dialog keep their rules in desk/ and draw through a TWidgetSide
// that the toolkit builds from the form's table (desk/Form.h): qt/ with Qt
// Widgets, win/ with Win32 controls. Controls are addressed by the names of
// that table; texts are the model's single-byte texts (shown as UTF-8 when
// they are valid UTF-8, otherwise as Latin-1).
//
// A widget side draws what it is told and passes the user's clicks and
// selections to the handlers of the form's rows. It never decides a rule and
// never reads a caption or a cell back: the logic keeps its own record of
// every value a rule reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TGridColumn {
  int Width;
  std::string Header;
};

// How the progress bar is coloured: the style's own while a run is under way
// and after one that completed; the error colour after a failure
// (FailedBarColour, desk/Barcolours.h), the style's neutral dark grey after a
// stop, each with text that reads well on it (ReadableTextOn).
enum class TBarLook { Running, Failed, Stopped };

struct TBarState {
  bool Visible = false;
  int Minimum = 0, Maximum = 1, Value = 0;
  std::string Text;
  TBarLook Look = TBarLook::Running;

  bool operator==(const TBarState&) const = default;
};

class TWidgetSide {
 public:
  virtual ~TWidgetSide() = default;

  // Caption of a button or label, text of an edit.
  virtual void SetText(const std::string& control, const std::string& text) = 0;
  // Tooltip.
  virtual void SetHint(const std::string& control, const std::string& text) = 0;
  virtual void SetVisible(const std::string& control, bool visible) = 0;
  virtual void SetEnabled(const std::string& control, bool enabled) = 0;
  // Combo box or radio group: the entries, then the one selected (-1: none).
  // A check box takes SetItemIndex alone: 1 checked, 0 not.
  virtual void SetItems(const std::string& control, const std::vector<std::string>& items) = 0;
  virtual void SetItemIndex(const std::string& control, int index) = 0;
  // Tooltips of a combo box's entries, in their order (after SetItems).
  virtual void SetItemHints(const std::string& control, const std::vector<std::string>& hints) = 0;
  // A control moves to the left edge of another (its top stays): the
  // settings dialog's parity takes the place of the hidden baud rate.
  virtual void MoveToLeftOf(const std::string& control, const std::string& other) = 0;
  // The width in pixels the text takes in the control's font.
  virtual int TextWidth(const std::string& control, const std::string& text) = 0;

  virtual void MemoClear(const std::string& control) = 0;
  virtual void MemoAppend(const std::string& control, const std::vector<std::string>& lines) = 0;
  // Large images: the lines are shared, never copied (a 2 MB HEX file must
  // not freeze the window). They replace the memo's text.
  virtual void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) = 0;

  // Row 0 is the fixed header row, column 0 the fixed column. GridLayout sets
  // the columns (width and header) and the row count; the body is blank.
  virtual void GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) = 0;
  // Growing adds blank rows; a hex dump body becomes blank stored cells.
  virtual void GridSetRowCount(const std::string& control, int rows) = 0;
  virtual void GridSetColWidth(const std::string& control, int col, int width) = 0;
  // Any cell, the header row's included.
  virtual void GridSetCell(const std::string& control, int col, int row, const std::string& text) = 0;
  // A hex dump drawn on demand (virtual rows: 45,056 rows for 704 KiB): row
  // count length / 16 + 2; row r >= 1 shows the bytes base + (r-1)*16 ... as
  // "%02x" ("xx" where byteAt gives -1) in columns 1 to 16 and "%08x" of its
  // first address in column 0. The header row stays.
  virtual void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                               int32_t length) = 0;
  // Any other body drawn on demand (virtual rows: 10,000 runs of the run
  // history): rowCount rows, the header row's included; cell(col, row) gives
  // the text of a body cell (row >= 1) as it comes into view. The header row
  // stays.
  virtual void GridShowRows(const std::string& control, int rowCount,
                            std::function<std::string(int col, int row)> cell) = 0;

  virtual void ShowBar(const std::string& control, const TBarState& bar) = 0;
};
