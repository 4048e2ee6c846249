#include "qt/Formdialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "desk/Windowplace.h"
#include "qt/Ansitext.h"
#include "qt/Formbuilder.h"

TQtFormDialog::TQtFormDialog(QWidget* owner, const TForm& form) : QDialog(owner), TQtWidgetSide(form.Name) {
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
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    const TWindowPlace place = CentredOnScreen(s.width(), s.height(), width(), height(), x(), y());
    move(place.Left, place.Top);
  }
}
