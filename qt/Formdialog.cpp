#include "qt/Formdialog.h"

#include <QPushButton>

#include "qt/Ansitext.h"
#include "qt/Formbuilder.h"
#include "qt/Layout.h"

TQtFormDialog::TQtFormDialog(QWidget* owner, const TForm& form)
    : QDialog(owner), TQtWidgetSide(form.Name), Design(form.Width, form.Height) {
  setObjectName(QString::fromStdString(form.Name));
  setWindowTitle(AnsiToQString(form.Caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(form.Width, form.Height);
  setModal(true);
  BuildForm(*this, form, *this);
  for (const TControlRow& row : form.Controls) {
    if (row.Kind != TControlKind::Button) continue;
    QPushButton* button = Button(row.Name);
    if (row.Has(DefaultButton)) button->setDefault(true);
    // After the handler the builder connected first.
    if (!row.Has(ClosesDialog)) continue;
    const bool cancel = row.Has(CancelButton);
    connect(button, &QPushButton::clicked, this, [this, cancel] { cancel ? reject() : accept(); });
  }
  // Placed once: the logic may move controls after this (the parity to the
  // baud rate's place).
  FitForm(form, *this, form.Width, form.Height);
  const TRect needed = ControlsExtent(form, QtTextNeed(*this));
  Least = QSize(needed.Width, needed.Height);
  PlaceInWorkArea(*this, form.Width, form.Height, needed.Width, needed.Height, true);
}

void TQtFormDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (Shown) return;
  // The frame is known now.
  Shown = true;
  PlaceInWorkArea(*this, Design.width(), Design.height(), Least.width(), Least.height(), true);
}
