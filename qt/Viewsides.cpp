#include "qt/Viewsides.h"

#include "desk/Framebase.h"
#include "qt/Formview.h"

TQtFormView& Widgets(TFrBase& view) { return dynamic_cast<TQtFormView&>(view.Side()); }
