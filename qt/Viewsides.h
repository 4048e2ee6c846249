// The Qt widget side of a view, for the widget tests and the screenshot run
// that click its widgets.
#pragma once

class TFrSerSwDl;
class TFrSerSwDlVCL;
class TFrStart;
class TFrStartVCL;
class TFrToolTotalHex;
class TFrToolTotalHexVCL;

TFrStartVCL& Widgets(TFrStart& view);
TFrSerSwDlVCL& Widgets(TFrSerSwDl& view);
TFrToolTotalHexVCL& Widgets(TFrToolTotalHex& view);
