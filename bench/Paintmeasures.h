// What the Qt view benchmarks measure beside the time: the paint events a
// widget receives, and the heap in use.
#pragma once

#include <malloc.h>

#include <QEvent>
#include <QObject>
#include <cstddef>

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

inline size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}
