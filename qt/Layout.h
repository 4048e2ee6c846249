// Widgets placed at their design positions (left, top, in pixels), as the
// forms lay them out; one-line controls are EditHeight high.
#pragma once

#include <QString>

#include "desk/Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
// A pick-from-list combo box.
QComboBox* MakeComboBox(QWidget* parent, const char* name, int left, int top, int width);
// A read-only edit without tab stop.
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int left, int top, int width);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height);

// A top-level window of width by height (its client area) in the primary
// screen's work area, its frame included where the frame is known yet
// (PlacedInWorkArea: never larger than the work area, though not below
// minWidth by minHeight); fixed: the user cannot resize it.
void PlaceInWorkArea(QWidget& window, int width, int height, int minWidth = 0, int minHeight = 0,
                     bool fixed = false);

// Widget sides of views swallow the mouse clicks they do not use: a click
// that reached the main window would count as a click on its own surface.
void MakeViewSurface(QWidget* frame);
