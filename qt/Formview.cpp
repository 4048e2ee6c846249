#include "qt/Formview.h"

#include "qt/Formbuilder.h"
#include "qt/Layout.h"

TQtFormView::TQtFormView(const TForm& form, QWidget* parent)
    : QWidget(parent), TQtWidgetSide(form.Name), Design(form) {
  setObjectName(QString::fromStdString(form.Name));
  MakeViewSurface(this);
  resize(form.Width, form.Height);
  BuildForm(*this, Design, *this);
  FitForm(Design, *this, width(), height());
}

void TQtFormView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitForm(Design, *this, width(), height());
}
