// A form described once: its controls as rows of a table, each with its
// kind, form name, caption, design rectangle and the logic's handler its
// event goes to, and how it follows the size of its frame. Every toolkit has
// one builder that walks the rows (qt/Formbuilder, win/Viewpanel); the logic
// addresses the controls by these names and no others, and the tests'
// recording widget side refuses any other name.
//
// A form's table is made by its logic (TFrSerSwDl::Form() ...), so that each
// handler is bound to the logic object whose widgets the toolkit builds.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class TControlKind { Label, ReadOnlyEdit, Button, ComboBox, RadioGroup, CheckBox, Memo, Grid, ProgressBar };

// Design pixels (96 DPI). A label is as large as its text: its width and
// height are the toolkit's.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// What a control is at design besides its place and caption.
enum TControlFlags : unsigned {
  HiddenAtDesign = 1,
  DisabledAtDesign = 2,
  // An edit whose long text reads from its start (where it says what it is
  // about) rather than from its end.
  ShowsTextStart = 4,
  // A dialog's buttons: Enter presses the default one; the dialog closes once
  // the handler of a closing one ran; Escape (and the title bar's close) run
  // the cancel one.
  DefaultButton = 8,
  ClosesDialog = 16,
  CancelButton = 32,
  // A menu item that shows a check mark.
  Checkable = 64,
};

// How a control follows the size of its frame, FrameMargin from its edges,
// and the width of the texts in the toolkit's font.
struct TFit {
  bool ToRight = false;          // the right edge stays FrameMargin from the frame's
  bool ToBottom = false;         // the bottom edge stays FrameMargin from the frame's
  const char* Beside = nullptr;  // the left edge FrameMargin right of that control
  // The left edge at least LabelGap right of that label's text (for a
  // column of controls, the column's widest label), so that no font makes
  // the control cover it; the width is kept.
  const char* After = nullptr;
  // Keeps its design size, but gives way to a frame too small for it (a
  // window shrunk to a small screen's work area): its right and bottom edges
  // stay FrameMargin inside the frame's.
  bool GivesWay = false;
};

inline constexpr int FrameMargin = 16;
inline constexpr int LabelGap = 6;
// The height of the standard one-line controls (edits, closed combo boxes).
inline constexpr int EditHeight = 21;

struct TControlRow {
  TControlKind Kind = TControlKind::Label;
  std::string Name;
  std::string Caption;  // label, button, radio group
  TRect Bounds;
  // The logic's handler: a button's click; the entry the user chose in a
  // combo box or radio group; a check box's new state (1 checked, 0 not).
  std::function<void()> Click;
  std::function<void(int index)> Change;
  std::vector<std::string> Items;  // a radio group's entries
  // What the control must show in full (a combo box's entries, an edit's
  // longest value): it is at least as wide as the widest of them needs.
  std::vector<std::string> Texts;
  int Columns = 0;                 // a grid's at design (with 5 rows)
  unsigned Flags = 0;              // TControlFlags
  TFit Fit;

  bool Has(TControlFlags flag) const { return (Flags & flag) != 0; }
  bool Fits() const {
    return Fit.ToRight || Fit.ToBottom || Fit.Beside || Fit.After || Fit.GivesWay || !Texts.empty();
  }
};

struct TForm {
  std::string Name;     // the form's own name ("FrSerSwDl", "DlgConfig")
  std::string Caption;  // a dialog's title
  int Width = 0;        // design size: a view's frame, a dialog's client area
  int Height = 0;
  // A dialog's font; without one, the desktop's.
  std::string FontName;
  int FontPoints = 0;
  std::vector<TControlRow> Controls;
  // A file dropped on the form from the desktop's file manager: the logic's
  // handler, with the file's full name. A form without one takes no drops.
  std::function<void(const std::string& file)> Drop;
};

// The rows, one maker per kind (a table's file says `using namespace
// FormRow;`).
namespace FormRow {
TControlRow Label(const char* name, const char* caption, int left, int top);
TControlRow ReadOnlyEdit(const char* name, int left, int top, int width, unsigned flags = 0, TFit fit = {});
TControlRow Button(const char* name, const char* caption, TRect bounds, std::function<void()> click,
                   unsigned flags = 0);
// A pick-from-list combo box.
TControlRow ComboBox(const char* name, int left, int top, int width, std::function<void(int)> change,
                     TFit fit = {});
// The row, made at least as wide as each of the texts needs.
TControlRow ShowingInFull(TControlRow row, std::vector<std::string> texts);
TControlRow RadioGroup(const char* name, const char* caption, TRect bounds, std::vector<std::string> items,
                       std::function<void(int)> click);
// A check box with its caption beside it; change gets 1 once checked, 0
// once cleared. Its state is set with TWidgetSide::SetItemIndex (1 or 0).
TControlRow CheckBox(const char* name, const char* caption, TRect bounds, std::function<void(int)> change);
TControlRow Memo(const char* name, TRect bounds, TFit fit = {});
// A string grid with a fixed header row and column.
TControlRow Grid(const char* name, TRect bounds, int columns, TFit fit = {});
TControlRow ProgressBar(const char* name, TRect bounds, TFit fit = {}, unsigned flags = 0);
}  // namespace FormRow

// The row of that name; null when the form has none.
const TControlRow* FormControl(const TForm& form, const std::string& name);
// What the toolkit measures in its font: the width in design pixels a
// control needs to show the text in full (a label: the text's own width; an
// edit or a combo box: with its frame, margins and button).
using TTextNeed = std::function<int(const TControlRow& control, const std::string& text)>;
// Where a control goes in a frame of width by height design pixels: its
// design rectangle, moved and stretched as its fit says, and widened for its
// texts (with need; without it, the design widths are taken as they are).
// Widths and heights never go below 0.
TRect FittedBounds(const TForm& form, const TControlRow& control, int width, int height, const TTextNeed& need = {});
// The room the form's controls take at their design places, FrameMargin
// beyond the rightmost and the lowest (labels as measured by need), never
// more than the form's own size: a window can shrink to it, no further,
// without cutting a control.
TRect ControlsExtent(const TForm& form, const TTextNeed& need = {});
