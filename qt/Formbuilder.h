// The one builder of Qt widgets from a form's table (desk/Form.h): each row
// becomes its widget at its design place, registered with the form's widget
// side by its form name, its click or choice going to the row's handler.
#pragma once

#include "desk/Form.h"

class QWidget;
class TQtWidgetSide;

void BuildForm(QWidget& parent, const TForm& form, TQtWidgetSide& side);
// What a built control needs to show a text in full, in its font and style.
TTextNeed QtTextNeed(TQtWidgetSide& side);
// The controls that follow the frame's size and their texts' widths, placed
// for a frame of width by height.
void FitForm(const TForm& form, TQtWidgetSide& side, int width, int height);
