/*
 * Builds the rows of a form's control table and works out where each control goes in a frame. Each
 * FormRow maker fills one TControlRow, setting only the fields its kind uses, and FormControl
 * finds a row by name. FittedBounds moves and stretches a row's design rectangle as its TFit says,
 * measuring texts with the toolkit's TTextNeed when one is given. ControlsExtent runs FittedBounds
 * over every row to find the smallest frame that cuts no control.
 */
#include "desk/Form.h"

#include <algorithm>
#include <utility>

namespace FormRow {

TControlRow Label(const char* name, const char* caption, int left, int top) {
  TControlRow row;
  row.Kind = TControlKind::Label;
  row.Name = name;
  row.Caption = caption;
  // A label's width and height stay 0: the toolkit sizes it to its text, and LabelWidth measures
  // it when room is reckoned.
  row.Bounds = {left, top, 0, 0};
  return row;
}

TControlRow ReadOnlyEdit(const char* name, int left, int top, int width, unsigned flags, TFit fit) {
  TControlRow row;
  row.Kind = TControlKind::ReadOnlyEdit;
  row.Name = name;
  row.Bounds = {left, top, width, EditHeight};
  row.Flags = flags;
  row.Fit = fit;
  return row;
}

TControlRow Button(const char* name, const char* caption, TRect bounds, std::function<void()> click, unsigned flags) {
  TControlRow row;
  row.Kind = TControlKind::Button;
  row.Name = name;
  row.Caption = caption;
  row.Bounds = bounds;
  row.Click = std::move(click);
  row.Flags = flags;
  return row;
}

TControlRow ComboBox(const char* name, int left, int top, int width, std::function<void(int)> change, TFit fit) {
  TControlRow row;
  row.Kind = TControlKind::ComboBox;
  row.Name = name;
  row.Bounds = {left, top, width, EditHeight};
  row.Change = std::move(change);
  row.Fit = fit;
  return row;
}

// Takes the row by value and returns it, so it wraps a maker's call, as in
// ShowingInFull(ComboBox(...), {...}).
TControlRow ShowingInFull(TControlRow row, std::vector<std::string> texts) {
  row.Texts = std::move(texts);
  return row;
}

TControlRow RadioGroup(const char* name, const char* caption, TRect bounds, std::vector<std::string> items,
                       std::function<void(int)> click) {
  TControlRow row;
  row.Kind = TControlKind::RadioGroup;
  row.Name = name;
  row.Caption = caption;
  row.Bounds = bounds;
  row.Items = std::move(items);
  // A radio group reports the chosen entry through Change, the same slot a combo box uses, not
  // through Click.
  row.Change = std::move(click);
  return row;
}

TControlRow CheckBox(const char* name, const char* caption, TRect bounds, std::function<void(int)> change) {
  TControlRow row;
  row.Kind = TControlKind::CheckBox;
  row.Name = name;
  row.Caption = caption;
  row.Bounds = bounds;
  row.Change = std::move(change);
  return row;
}

TControlRow Memo(const char* name, TRect bounds, TFit fit) {
  TControlRow row;
  row.Kind = TControlKind::Memo;
  row.Name = name;
  row.Bounds = bounds;
  row.Fit = fit;
  return row;
}

TControlRow Grid(const char* name, TRect bounds, int columns, TFit fit) {
  TControlRow row;
  row.Kind = TControlKind::Grid;
  row.Name = name;
  row.Bounds = bounds;
  row.Columns = columns;
  row.Fit = fit;
  return row;
}

TControlRow ProgressBar(const char* name, TRect bounds, TFit fit, unsigned flags) {
  TControlRow row;
  row.Kind = TControlKind::ProgressBar;
  row.Name = name;
  row.Bounds = bounds;
  row.Fit = fit;
  row.Flags = flags;
  return row;
}

}  // namespace FormRow

const TControlRow* FormControl(const TForm& form, const std::string& name) {
  // The first row with the name wins; a later row of the same name is never found.
  for (const TControlRow& row : form.Controls)
    if (row.Name == name) return &row;
  return nullptr;
}

namespace {

// A label's width: measured, else a guess of 6 pixels a character (the
// forms' 8-point font) for arithmetic without a toolkit.
int LabelWidth(const TControlRow& label, const TTextNeed& need) {
  if (need) return need(label, label.Caption);
  return 6 * static_cast<int>(label.Caption.size());
}

}  // namespace

TRect FittedBounds(const TForm& form, const TControlRow& control, int width, int height, const TTextNeed& need) {
  TRect r = control.Bounds;
  // After moves the control only when text can be measured; without need the design Left stands.
  // For a label at 8 that measures 60, Left becomes at least 8 + 60 + 6 = 74.
  if (control.Fit.After && need) {
    if (const TControlRow* label = FormControl(form, control.Fit.After))
      r.Left = std::max(r.Left, label->Bounds.Left + LabelWidth(*label, need) + LabelGap);
  }
  // The width only grows to the widest text; a design width larger than every text is kept.
  if (need)
    for (const std::string& text : control.Texts) r.Width = std::max(r.Width, need(control, text));
  if (control.Fit.Beside) {
    if (const TControlRow* beside = FormControl(form, control.Fit.Beside)) {
      // The neighbour is fitted first, recursively, so a chain of Beside controls follows one
      // another across the frame.
      const TRect b = FittedBounds(form, *beside, width, height, need);
      // For a neighbour fitted at Left 16 and Width 200, this Left becomes 16 + 200 + 16 = 232,
      // whatever its design Left was.
      r.Left = b.Left + b.Width + FrameMargin;
    }
  }
  // ToRight runs after the left edge has moved, so the width is what remains. In a frame 640 wide
  // with Left 232, the width is 640 - 232 - 16 = 392.
  if (control.Fit.ToRight) r.Width = width - r.Left - FrameMargin;
  if (control.Fit.ToBottom) r.Height = height - r.Top - FrameMargin;
  // GivesWay only shrinks: the design size is kept until the frame's edge minus FrameMargin cuts
  // into it.
  if (control.Fit.GivesWay) {
    r.Width = std::min(r.Width, width - r.Left - FrameMargin);
    r.Height = std::min(r.Height, height - r.Top - FrameMargin);
  }
  // A frame narrower than Left plus the margin would give a negative size; it is held at 0.
  r.Width = std::max(r.Width, 0);
  r.Height = std::max(r.Height, 0);
  return r;
}

TRect ControlsExtent(const TForm& form, const TTextNeed& need) {
  int right = 0;
  int bottom = 0;
  for (const TControlRow& row : form.Controls) {
    // Rows are fitted at the form's own design size, so Beside and After moves count toward the
    // extent.
    TRect r = FittedBounds(form, row, form.Width, form.Height, need);
    if (row.Kind == TControlKind::Label) {
      // A label's fitted rectangle is 0 by 0, so its measured width and one edit height are used
      // in its place.
      r.Width = LabelWidth(row, need);
      r.Height = EditHeight;
    }
    // What follows the frame or gives way to it needs no room of its own.
    if (row.Fit.ToRight || row.Fit.GivesWay) r.Width = 0;
    if (row.Fit.ToBottom || row.Fit.GivesWay) r.Height = 0;
    right = std::max(right, r.Left + r.Width);
    bottom = std::max(bottom, r.Top + r.Height);
  }
  // For a rightmost edge of 400 and a lowest of 300 in a 640 by 480 form, the result is 416 by
  // 316; it never exceeds the form's own size.
  return {0, 0, std::min(form.Width, right + FrameMargin), std::min(form.Height, bottom + FrameMargin)};
}
