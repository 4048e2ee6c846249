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

// Widget sides of views swallow the mouse clicks they do not use: a click
// that reached the main window would count as a click on its own surface.
void MakeViewSurface(QWidget* frame);
