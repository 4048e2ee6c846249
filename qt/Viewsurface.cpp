#include "qt/Layout.h"

#include <QWidget>

void MakeViewSurface(QWidget* frame) {
  frame->setAttribute(Qt::WA_NoMousePropagation);
  frame->setAutoFillBackground(true);
}
