#include "qt/Formbuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

#include "qt/Ansitext.h"
#include "qt/Layout.h"
#include "qt/Memo.h"
#include "qt/Qtwidgetside.h"
#include "qt/Radiogroup.h"
#include "qt/Stringgrid.h"

namespace {

QWidget* MakeControl(QWidget& parent, const TControlRow& row) {
  const char* name = row.Name.c_str();
  const TRect& b = row.Bounds;
  const QString caption = AnsiToQString(row.Caption);
  switch (row.Kind) {
    case TControlKind::Label:
      return MakeLabel(&parent, name, caption, b.Left, b.Top);
    case TControlKind::ReadOnlyEdit: {
      QLineEdit* edit = MakeReadOnlyEdit(&parent, name, b.Left, b.Top, b.Width);
      if (row.Has(ShowsTextStart)) ShowTextStart(edit);
      return edit;
    }
    case TControlKind::Button: {
      QPushButton* button = MakeButton(&parent, name, caption, b.Left, b.Top, b.Width, b.Height);
      if (row.Click) QObject::connect(button, &QPushButton::clicked, button, [click = row.Click] { click(); });
      return button;
    }
    case TControlKind::ComboBox: {
      QComboBox* box = MakeComboBox(&parent, name, b.Left, b.Top, b.Width);
      if (row.Change)
        QObject::connect(box, &QComboBox::activated, box, [change = row.Change](int index) { change(index); });
      return box;
    }
    case TControlKind::RadioGroup: {
      QStringList items;
      for (const std::string& item : row.Items) items << AnsiToQString(item);
      auto* group = new TRadioGroup(caption, items, &parent);
      group->setObjectName(name);
      group->setGeometry(b.Left, b.Top, b.Width, b.Height);
      if (row.Change) group->OnClick = [group, change = row.Change] { change(group->ItemIndex()); };
      return group;
    }
    case TControlKind::CheckBox: {
      auto* box = new QCheckBox(caption, &parent);
      box->setObjectName(name);
      box->setGeometry(b.Left, b.Top, b.Width, b.Height);
      if (row.Change)
        QObject::connect(box, &QCheckBox::clicked, box, [change = row.Change](bool checked) { change(checked ? 1 : 0); });
      return box;
    }
    case TControlKind::Memo: {
      auto* memo = new TMemo(&parent);
      memo->setObjectName(name);
      memo->setGeometry(b.Left, b.Top, b.Width, b.Height);
      return memo;
    }
    case TControlKind::Grid: {
      auto* grid = new TStringGrid(&parent);
      grid->setObjectName(name);
      grid->setGeometry(b.Left, b.Top, b.Width, b.Height);
      grid->SetColCount(row.Columns);
      return grid;
    }
    case TControlKind::ProgressBar: {
      auto* bar = new QProgressBar(&parent);
      bar->setObjectName(name);
      bar->setGeometry(b.Left, b.Top, b.Width, b.Height);
      bar->setTextVisible(true);
      bar->setAlignment(Qt::AlignCenter);
      return bar;
    }
  }
  return nullptr;
}

}  // namespace

void BuildForm(QWidget& parent, const TForm& form, TQtWidgetSide& side) {
  for (const TControlRow& row : form.Controls) {
    QWidget* control = MakeControl(parent, row);
    if (row.Has(HiddenAtDesign)) control->setVisible(false);
    if (row.Has(DisabledAtDesign)) control->setEnabled(false);
    side.AddControl(row.Name, control);
  }
}

TTextNeed QtTextNeed(TQtWidgetSide& side) {
  return [&side](const TControlRow& row, const std::string& text) {
    QWidget* widget = side.Widget(row.Name);
    const QFontMetrics metrics = widget->fontMetrics();
    // One pixel more: an advance is rounded, and a cut last pixel shows.
    const QSize content(metrics.horizontalAdvance(AnsiToQString(text)) + 1, metrics.height());
    switch (row.Kind) {
      case TControlKind::ComboBox: {
        auto* box = static_cast<QComboBox*>(widget);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        return box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, box).width();
      }
      case TControlKind::ReadOnlyEdit: {
        auto* edit = static_cast<QLineEdit*>(widget);
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        // The edit's own margins: 2 pixels a side, and its text margins.
        const QMargins margins = edit->textMargins();
        const QSize inner(content.width() + 4 + margins.left() + margins.right(), content.height());
        return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, inner, edit).width();
      }
      default:
        return content.width();
    }
  };
}

void FitForm(const TForm& form, TQtWidgetSide& side, int width, int height) {
  const TTextNeed need = QtTextNeed(side);
  for (const TControlRow& row : form.Controls) {
    if (!row.Fits()) continue;
    const TRect r = FittedBounds(form, row, width, height, need);
    side.Widget(row.Name)->setGeometry(r.Left, r.Top, r.Width, r.Height);
  }
}
