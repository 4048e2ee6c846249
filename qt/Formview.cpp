#include "qt/Formview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "qt/Formbuilder.h"
#include "qt/Layout.h"

namespace {

// The first local file of a drag; empty when it carries none.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return url.toLocalFile();
  return {};
}

}  // namespace

TQtFormView::TQtFormView(const TForm& form, QWidget* parent)
    : QWidget(parent), TQtWidgetSide(form.Name), Design(form) {
  setObjectName(QString::fromStdString(form.Name));
  MakeViewSurface(this);
  resize(form.Width, form.Height);
  BuildForm(*this, Design, *this);
  FitForm(Design, *this, width(), height());
  if (Design.Drop) {
    // Qt hands a drop to the nearest widget under it that accepts drops: no
    // control does (a read-only edit would take it and ignore it), so any
    // drop on the frame reaches it.
    for (QWidget* control : findChildren<QWidget*>()) control->setAcceptDrops(false);
    setAcceptDrops(true);
  }
}

void TQtFormView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitForm(Design, *this, width(), height());
}

void TQtFormView::dragEnterEvent(QDragEnterEvent* event) {
  if (Design.Drop && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TQtFormView::dragMoveEvent(QDragMoveEvent* event) {
  if (Design.Drop && !DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// What the drop does is the logic's (desk/): loaded as Open loads a file.
// Handed over once the drop has ended: the logic may ask questions, and a
// box must not hold the file manager's drag open.
void TQtFormView::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (!Design.Drop || file.isEmpty()) return;
  event->acceptProposedAction();
  QTimer::singleShot(0, this, [drop = Design.Drop, name = file.toStdString()] { drop(name); });
}
