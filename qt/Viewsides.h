// The Qt widget side of a view, for the widget tests and the screenshot run
// that click its widgets.
#pragma once

class TFrBase;
class TQtFormView;

TQtFormView& Widgets(TFrBase& view);
