#include "qt/Viewsides.h"

#include "desk/Frameserswdl.h"
#include "desk/Framestart.h"
#include "desk/Frametooltotalhex.h"
#include "qt/Frameserswdlvcl.h"
#include "qt/Framestartvcl.h"
#include "qt/Frametooltotalhexvcl.h"

TFrStartVCL& Widgets(TFrStart& view) { return dynamic_cast<TFrStartVCL&>(view.Side()); }
TFrSerSwDlVCL& Widgets(TFrSerSwDl& view) { return dynamic_cast<TFrSerSwDlVCL&>(view.Side()); }
TFrToolTotalHexVCL& Widgets(TFrToolTotalHex& view) { return dynamic_cast<TFrToolTotalHexVCL&>(view.Side()); }
