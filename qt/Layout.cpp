/*
 * Creates child controls at given pixel positions, each named with setObjectName so it can be
 * looked up by that name. Each control is parented to, and so deleted with, the widget passed in.
 * PlaceInWorkArea adds the window's frame to the client size before applying the size rule of
 * PlacedInWorkArea, then takes the frame off again.
 */
#include "qt/Layout.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "desk/Windowplace.h"

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->move(left, top);
  // The label is sized to its text, so no width is passed in.
  label->adjustSize();
  return label;
}

QComboBox* MakeComboBox(QWidget* parent, const char* name, int left, int top, int width) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(false);
  // The height comes from EditHeight, shared with the read-only edits, so the controls in a row
  // line up.
  box->setGeometry(left, top, width, EditHeight);
  return box;
}

QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int left, int top, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);
  edit->setGeometry(left, top, width, EditHeight);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(left, top, width, height);
  return button;
}

void PlaceInWorkArea(QWidget& window, int width, int height, int minWidth, int minHeight, bool fixed) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen, the work area is taken to be the requested size at the origin.
  const QRect s = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
  // The frame is known once the window exists (the offscreen platform
  // knows it then; a window manager may tell it only after the window
  // shows).
  const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // Adding the frame before the call and subtracting it after makes the work-area bound apply to
  // the whole window. For example, with 8-pixel side borders a 1024-wide client is sent as 1040,
  // and a returned 1040 gives back 1024.
  const TScreenRect place = PlacedInWorkArea({s.x(), s.y(), s.width(), s.height()}, width + frameWidth,
                                             height + frameHeight, minWidth + frameWidth, minHeight + frameHeight);
  const QSize client(place.Width - frameWidth, place.Height - frameHeight);
  // A fixed size also stops the user from resizing the window; otherwise only the current size is
  // set.
  if (fixed)
    window.setFixedSize(client);
  else
    window.resize(client);
  window.move(place.Left, place.Top);
}
