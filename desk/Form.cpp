#include "desk/Form.h"

#include <utility>

namespace FormRow {

TControlRow Label(const char* name, const char* caption, int left, int top) {
  TControlRow row;
  row.Kind = TControlKind::Label;
  row.Name = name;
  row.Caption = caption;
  row.Bounds = {left, top, 0, 0};
  return row;
}

TControlRow ReadOnlyEdit(const char* name, int left, int top, int width, unsigned flags) {
  TControlRow row;
  row.Kind = TControlKind::ReadOnlyEdit;
  row.Name = name;
  row.Bounds = {left, top, width, EditHeight};
  row.Flags = flags;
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

TControlRow ComboBox(const char* name, int left, int top, int width, std::function<void(int)> change) {
  TControlRow row;
  row.Kind = TControlKind::ComboBox;
  row.Name = name;
  row.Bounds = {left, top, width, EditHeight};
  row.Change = std::move(change);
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
  row.Change = std::move(click);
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
  for (const TControlRow& row : form.Controls)
    if (row.Name == name) return &row;
  return nullptr;
}

TRect FittedBounds(const TForm& form, const TControlRow& control, int width, int height) {
  TRect r = control.Bounds;
  if (control.Fit.Beside) {
    if (const TControlRow* beside = FormControl(form, control.Fit.Beside)) {
      const TRect b = FittedBounds(form, *beside, width, height);
      r.Left = b.Left + b.Width + FrameMargin;
    }
  }
  if (control.Fit.ToRight) r.Width = width - r.Left - FrameMargin;
  if (control.Fit.ToBottom) r.Height = height - r.Top - FrameMargin;
  return r;
}
