/*
 * Carries the desktop logic's widget calls onto the Qt widgets registered under their form names.
 * Each call looks up its control through Control, which throws std::invalid_argument for an
 * unknown or already destroyed widget. It then either casts the control to the one kind it needs
 * or dispatches on its runtime type, and a control of no fitting kind also throws. Texts pass
 * through AnsiToQString, and each progress bar's first palette is kept so a later Running look can
 * go back to it.
 */
#include "qt/Qtwidgetside.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <stdexcept>

#include "desk/Barcolours.h"
#include "qt/Ansitext.h"
#include "qt/Memo.h"
#include "qt/Radiogroup.h"
#include "qt/Stringgrid.h"

namespace {

// Dynamic property name that ShowTextStart sets on an edit and SetText reads.
constexpr const char* ShowsStart = "qmssShowsStart";

QColor ToQColor(TColour c) { return QColor(c.Red, c.Green, c.Blue); }

TColour FromQColor(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

[[noreturn]] void Unsupported(const std::string& what, const std::string& control) {
  throw std::invalid_argument(what + ": \"" + control + "\" is no control of a kind that takes it");
}

}  // namespace

void ShowTextStart(QWidget* edit) { edit->setProperty(ShowsStart, true); }

TQtWidgetSide::TQtWidgetSide(std::string formName) : FormName(std::move(formName)) {}

void TQtWidgetSide::AddControl(const std::string& name, QObject* control) { Controls[name] = control; }

QObject* TQtWidgetSide::Control(const std::string& name) {
  const auto found = Controls.find(name);
  // Controls holds QPointers, so a widget deleted since AddControl reads as null and is reported
  // like a missing name.
  if (found == Controls.end() || !found->second)
    throw std::invalid_argument("The form " + FormName + " has no control \"" + name + "\"");
  return found->second;
}

template <class T>
T* TQtWidgetSide::ControlAs(const std::string& name, const char* kind) {
  // dynamic_cast also accepts subclasses: Widget succeeds for every registered QWidget, and Button
  // for any QPushButton subclass.
  auto* control = dynamic_cast<T*>(Control(name));
  if (!control) throw std::invalid_argument("The control \"" + name + "\" of the form " + FormName + " is no " + kind);
  return control;
}

QLabel* TQtWidgetSide::Label(const std::string& name) { return ControlAs<QLabel>(name, "label"); }
QLineEdit* TQtWidgetSide::Edit(const std::string& name) { return ControlAs<QLineEdit>(name, "edit"); }
QPushButton* TQtWidgetSide::Button(const std::string& name) { return ControlAs<QPushButton>(name, "button"); }
QComboBox* TQtWidgetSide::Combo(const std::string& name) { return ControlAs<QComboBox>(name, "combo box"); }
TRadioGroup* TQtWidgetSide::Radio(const std::string& name) { return ControlAs<TRadioGroup>(name, "radio group"); }
TMemo* TQtWidgetSide::Memo(const std::string& name) { return ControlAs<TMemo>(name, "memo"); }
TStringGrid* TQtWidgetSide::Grid(const std::string& name) { return ControlAs<TStringGrid>(name, "string grid"); }
QProgressBar* TQtWidgetSide::Bar(const std::string& name) { return ControlAs<QProgressBar>(name, "progress bar"); }
QWidget* TQtWidgetSide::Widget(const std::string& name) { return ControlAs<QWidget>(name, "widget"); }

void TQtWidgetSide::SetText(const std::string& control, const std::string& text) {
  QObject* c = Control(control);
  const QString shown = AnsiToQString(text);
  if (auto* edit = dynamic_cast<QLineEdit*>(c)) {
    // For a show-start edit, setText is skipped when the text is unchanged and the cursor goes
    // back to 0. setText leaves the cursor at the end, so without this a long text would scroll to
    // its end.
    if (edit->property(ShowsStart).toBool()) {
      if (edit->text() != shown) edit->setText(shown);
      edit->setCursorPosition(0);
    } else {
      edit->setText(shown);
    }
  } else if (auto* label = dynamic_cast<QLabel*>(c)) {
    // A label is as large as its text (desk/Form.h).
    label->setText(shown);
    label->adjustSize();
  } else if (auto* button = dynamic_cast<QAbstractButton*>(c)) {
    button->setText(shown);
  } else if (auto* box = dynamic_cast<QGroupBox*>(c)) {
    // A TRadioGroup is a QGroupBox, not a button, so its caption is set here as the title.
    box->setTitle(shown);
  } else {
    Unsupported("SetText", control);
  }
}

void TQtWidgetSide::SetHint(const std::string& control, const std::string& text) {
  Widget(control)->setToolTip(AnsiToQString(text));
}

void TQtWidgetSide::SetVisible(const std::string& control, bool visible) { Widget(control)->setVisible(visible); }

void TQtWidgetSide::SetEnabled(const std::string& control, bool enabled) { Widget(control)->setEnabled(enabled); }

void TQtWidgetSide::SetItems(const std::string& control, const std::vector<std::string>& items) {
  QComboBox* box = Combo(control);
  box->clear();
  for (const std::string& item : items) box->addItem(AnsiToQString(item));
}

void TQtWidgetSide::SetItemIndex(const std::string& control, int index) {
  QObject* c = Control(control);
  // A combo box takes the index as it stands. A radio group unchecks every item for an
  // out-of-range index. A check box is checked only for index 1, so 0 or any other value unchecks
  // it.
  if (auto* box = dynamic_cast<QComboBox*>(c))
    box->setCurrentIndex(index);
  else if (auto* group = dynamic_cast<TRadioGroup*>(c))
    group->SetItemIndex(index);
  else if (auto* check = dynamic_cast<QCheckBox*>(c))
    check->setChecked(index == 1);
  else
    Unsupported("SetItemIndex", control);
}

void TQtWidgetSide::SetItemHints(const std::string& control, const std::vector<std::string>& hints) {
  QComboBox* box = Combo(control);
  // Hints pair with items by position, and whatever lies past the shorter list is ignored, so
  // hints only apply once SetItems has filled the box.
  for (int i = 0; i < box->count() && i < static_cast<int>(hints.size()); ++i)
    box->setItemData(i, AnsiToQString(hints[i]), Qt::ToolTipRole);
}

void TQtWidgetSide::MoveToLeftOf(const std::string& control, const std::string& other) {
  QWidget* moved = Widget(control);
  // Only x changes: the control takes the other's left edge and keeps its own y.
  moved->move(Widget(other)->x(), moved->y());
}

int TQtWidgetSide::TextWidth(const std::string& control, const std::string& text) {
  // Measured in the control's own font, so the width matches how that widget draws the text.
  return Widget(control)->fontMetrics().horizontalAdvance(AnsiToQString(text));
}

void TQtWidgetSide::MemoClear(const std::string& control) { Memo(control)->Clear(); }

void TQtWidgetSide::MemoAppend(const std::string& control, const std::vector<std::string>& lines) {
  Memo(control)->Append(lines);
}

void TQtWidgetSide::MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) {
  Memo(control)->ShowLines(std::move(lines));
}

// Columns are set before rows so each body row gets the new column count. Then the headers go into
// row 0 and every body cell is blanked. For example, 3 columns and rowCount 10 give 3 headers and
// 27 blank cells, and blanking a cell also replaces any dump or callback body with stored cells.
void TQtWidgetSide::GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) {
  TStringGrid* grid = Grid(control);
  grid->SetColCount(static_cast<int>(columns.size()));
  grid->SetRowCount(rowCount);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    grid->SetColWidth(c, columns[c].Width);
    grid->SetCell(c, 0, columns[c].Header);
    for (int r = 1; r < rowCount; ++r) grid->SetCell(c, r, "");
  }
}

void TQtWidgetSide::GridSetRowCount(const std::string& control, int rows) { Grid(control)->SetRowCount(rows); }

void TQtWidgetSide::GridSetColWidth(const std::string& control, int col, int width) {
  Grid(control)->SetColWidth(col, width);
}

void TQtWidgetSide::GridSetCell(const std::string& control, int col, int row, const std::string& text) {
  Grid(control)->SetCell(col, row, text);
}

void TQtWidgetSide::GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                                    int32_t length) {
  Grid(control)->ShowHexDump(std::move(byteAt), base, length);
}

void TQtWidgetSide::GridShowRows(const std::string& control, int rowCount,
                                 std::function<std::string(int col, int row)> cell) {
  Grid(control)->ShowRows(rowCount, std::move(cell));
}

void TQtWidgetSide::ShowBar(const std::string& control, const TBarState& bar) {
  QProgressBar* progress = Bar(control);
  const auto known = BarPalettes.find(control);
  // The palette is captured on the first call for each bar and reused afterwards, so every later
  // look starts from the style's palette rather than from a failed or neutral colouring set
  // earlier.
  const QPalette style = known != BarPalettes.end() ? known->second : BarPalettes[control] = progress->palette();
  if (bar.Look == TBarLook::Running) {
    progress->setPalette(style);
  } else {
    // The neutral colour is the style's own dark grey.
    const QColor fill = bar.Look == TBarLook::Failed ? ToQColor(FailedBarColour) : style.color(QPalette::Dark);
    QPalette palette = style;
    palette.setColor(QPalette::Highlight, fill);
    // The caption colour is picked from the fill so the bar's text stays readable on it.
    palette.setColor(QPalette::HighlightedText, ToQColor(ReadableTextOn(FromQColor(fill))));
    progress->setPalette(palette);
  }
  if (progress->minimum() != bar.Minimum || progress->maximum() != bar.Maximum)
    progress->setRange(bar.Minimum, bar.Maximum);
  progress->setValue(bar.Value);
  progress->setFormat(AnsiToQString(bar.Text));
  progress->setVisible(bar.Visible);
}
