#include "qt/Qtwidgetside.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "qt/Ansitext.h"
#include "qt/Memo.h"
#include "qt/Radiogroup.h"
#include "qt/Stringgrid.h"

namespace {

constexpr const char* ShowsStart = "qmssShowsStart";

// Black or white, whichever stands out more against the colour.
QColor ReadableTextOn(const QColor& fill) {
  auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double luminance =
      0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
  // Contrast against white (1.05 / (L + 0.05)) against black ((L + 0.05) / 0.05).
  return 1.05 / (luminance + 0.05) >= (luminance + 0.05) / 0.05 ? QColor(Qt::white) : QColor(Qt::black);
}

[[noreturn]] void Unsupported(const std::string& what, const std::string& control) {
  throw std::invalid_argument(what + ": \"" + control + "\" is no control of a kind that takes it");
}

}  // namespace

void ShowTextStart(QWidget* edit) { edit->setProperty(ShowsStart, true); }

TQtWidgetSide::TQtWidgetSide(QObject& root) : Root(root) {}

QObject* TQtWidgetSide::Control(const std::string& name) {
  QPointer<QObject>& known = Found[name];
  if (!known) {
    const QString objectName = QString::fromStdString(name);
    known = Root.objectName() == objectName ? &Root : Root.findChild<QObject*>(objectName);
  }
  if (!known) {
    Found.erase(name);
    throw std::invalid_argument("The form " + Root.objectName().toStdString() + " has no control \"" + name + "\"");
  }
  return known;
}

template <class T>
T* TQtWidgetSide::ControlAs(const std::string& name) {
  return dynamic_cast<T*>(Control(name));
}

void TQtWidgetSide::SetText(const std::string& control, const std::string& text) {
  QObject* c = Control(control);
  const QString shown = AnsiToQString(text);
  if (auto* edit = dynamic_cast<QLineEdit*>(c)) {
    if (edit->property(ShowsStart).toBool()) {
      if (edit->text() != shown) edit->setText(shown);
      edit->setCursorPosition(0);
    } else {
      edit->setText(shown);
    }
  } else if (auto* label = dynamic_cast<QLabel*>(c)) {
    label->setText(shown);
  } else if (auto* button = dynamic_cast<QAbstractButton*>(c)) {
    button->setText(shown);
  } else if (auto* action = dynamic_cast<QAction*>(c)) {
    action->setText(shown);
  } else if (auto* menu = dynamic_cast<QMenu*>(c)) {
    menu->setTitle(shown);
  } else if (auto* box = dynamic_cast<QGroupBox*>(c)) {
    box->setTitle(shown);
  } else if (auto* widget = dynamic_cast<QWidget*>(c); widget && widget->isWindow()) {
    widget->setWindowTitle(shown);
  } else {
    Unsupported("SetText", control);
  }
}

void TQtWidgetSide::SetHint(const std::string& control, const std::string& text) {
  QObject* c = Control(control);
  if (auto* action = dynamic_cast<QAction*>(c))
    action->setToolTip(AnsiToQString(text));
  else if (auto* widget = dynamic_cast<QWidget*>(c))
    widget->setToolTip(AnsiToQString(text));
  else
    Unsupported("SetHint", control);
}

void TQtWidgetSide::SetVisible(const std::string& control, bool visible) {
  QObject* c = Control(control);
  if (auto* menu = dynamic_cast<QMenu*>(c))
    menu->menuAction()->setVisible(visible);
  else if (auto* action = dynamic_cast<QAction*>(c))
    action->setVisible(visible);
  else if (auto* widget = dynamic_cast<QWidget*>(c))
    widget->setVisible(visible);
  else
    Unsupported("SetVisible", control);
}

void TQtWidgetSide::SetEnabled(const std::string& control, bool enabled) {
  QObject* c = Control(control);
  if (auto* timer = dynamic_cast<QTimer*>(c)) {
    if (enabled)
      timer->start();
    else
      timer->stop();
  } else if (auto* menu = dynamic_cast<QMenu*>(c)) {
    menu->menuAction()->setEnabled(enabled);
  } else if (auto* action = dynamic_cast<QAction*>(c)) {
    action->setEnabled(enabled);
  } else if (auto* widget = dynamic_cast<QWidget*>(c)) {
    widget->setEnabled(enabled);
  } else {
    Unsupported("SetEnabled", control);
  }
}

void TQtWidgetSide::SetChecked(const std::string& control, bool checked) {
  QObject* c = Control(control);
  if (auto* action = dynamic_cast<QAction*>(c))
    action->setChecked(checked);
  else if (auto* button = dynamic_cast<QAbstractButton*>(c))
    button->setChecked(checked);
  else
    Unsupported("SetChecked", control);
}

void TQtWidgetSide::SetItems(const std::string& control, const std::vector<std::string>& items) {
  auto* box = ControlAs<QComboBox>(control);
  if (!box) Unsupported("SetItems", control);
  box->clear();
  for (const std::string& item : items) box->addItem(AnsiToQString(item));
}

void TQtWidgetSide::SetItemIndex(const std::string& control, int index) {
  QObject* c = Control(control);
  if (auto* box = dynamic_cast<QComboBox*>(c))
    box->setCurrentIndex(index);
  else if (auto* group = dynamic_cast<TRadioGroup*>(c))
    group->SetItemIndex(index);
  else
    Unsupported("SetItemIndex", control);
}

void TQtWidgetSide::SetItemHints(const std::string& control, const std::vector<std::string>& hints) {
  auto* box = ControlAs<QComboBox>(control);
  if (!box) Unsupported("SetItemHints", control);
  for (int i = 0; i < box->count() && i < static_cast<int>(hints.size()); ++i)
    box->setItemData(i, AnsiToQString(hints[i]), Qt::ToolTipRole);
}

void TQtWidgetSide::MoveToLeftOf(const std::string& control, const std::string& other) {
  auto* moved = ControlAs<QWidget>(control);
  auto* place = ControlAs<QWidget>(other);
  if (!moved || !place) Unsupported("MoveToLeftOf", moved ? other : control);
  moved->move(place->x(), moved->y());
}

int TQtWidgetSide::TextWidth(const std::string& control, const std::string& text) {
  auto* widget = ControlAs<QWidget>(control);
  if (!widget) Unsupported("TextWidth", control);
  return widget->fontMetrics().horizontalAdvance(AnsiToQString(text));
}

void TQtWidgetSide::MemoClear(const std::string& control) {
  auto* memo = ControlAs<TMemo>(control);
  if (!memo) Unsupported("MemoClear", control);
  memo->Clear();
}

void TQtWidgetSide::MemoAppend(const std::string& control, const std::vector<std::string>& lines) {
  auto* memo = ControlAs<TMemo>(control);
  if (!memo) Unsupported("MemoAppend", control);
  memo->Append(lines);
}

void TQtWidgetSide::MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) {
  auto* memo = ControlAs<TMemo>(control);
  if (!memo) Unsupported("MemoShowLines", control);
  memo->ShowLines(std::move(lines));
}

void TQtWidgetSide::GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) {
  auto* grid = ControlAs<TStringGrid>(control);
  if (!grid) Unsupported("GridLayout", control);
  grid->SetColCount(static_cast<int>(columns.size()));
  grid->SetRowCount(rowCount);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    grid->SetColWidth(c, columns[c].Width);
    grid->SetCell(c, 0, columns[c].Header);
    for (int r = 1; r < rowCount; ++r) grid->SetCell(c, r, "");
  }
}

void TQtWidgetSide::GridSetRowCount(const std::string& control, int rows) {
  auto* grid = ControlAs<TStringGrid>(control);
  if (!grid) Unsupported("GridSetRowCount", control);
  grid->SetRowCount(rows);
}

void TQtWidgetSide::GridSetColWidth(const std::string& control, int col, int width) {
  auto* grid = ControlAs<TStringGrid>(control);
  if (!grid) Unsupported("GridSetColWidth", control);
  grid->SetColWidth(col, width);
}

void TQtWidgetSide::GridSetCell(const std::string& control, int col, int row, const std::string& text) {
  auto* grid = ControlAs<TStringGrid>(control);
  if (!grid) Unsupported("GridSetCell", control);
  grid->SetCell(col, row, text);
}

void TQtWidgetSide::GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                                    int32_t length) {
  auto* grid = ControlAs<TStringGrid>(control);
  if (!grid) Unsupported("GridShowHexDump", control);
  grid->ShowHexDump(std::move(byteAt), base, length);
}

void TQtWidgetSide::ShowBar(const std::string& control, const TBarState& bar) {
  auto* progress = ControlAs<QProgressBar>(control);
  if (!progress) Unsupported("ShowBar", control);
  const auto known = BarPalettes.find(control);
  const QPalette style = known != BarPalettes.end() ? known->second : BarPalettes[control] = progress->palette();
  if (bar.Look == TBarLook::Running) {
    progress->setPalette(style);
  } else {
    // The error colour is the one the desktops use for errors and destructive
    // actions; the neutral one is the style's own dark grey.
    const QColor fill = bar.Look == TBarLook::Failed ? QColor(0xC0, 0x1C, 0x28) : style.color(QPalette::Dark);
    QPalette palette = style;
    palette.setColor(QPalette::Highlight, fill);
    palette.setColor(QPalette::HighlightedText, ReadableTextOn(fill));
    progress->setPalette(palette);
  }
  if (progress->minimum() != bar.Minimum || progress->maximum() != bar.Maximum)
    progress->setRange(bar.Minimum, bar.Maximum);
  progress->setValue(bar.Value);
  progress->setFormat(AnsiToQString(bar.Text));
  progress->setVisible(bar.Visible);
}
