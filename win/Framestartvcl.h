// The start view's widgets: the connection type (lConnection,
// cbConnectionType) on a panel of design size 892 x 646 that fills the
// client area; the choice goes to the view's cbConnectionTypeChange.
#pragma once

#include <windows.h>

#include "win/Viewpanel.h"

class TFrStart;

class TFrStartVCL : public TViewPanel {
 public:
  static constexpr int DesignWidth = 892;
  static constexpr int DesignHeight = 646;

  // Made hidden on parent (the main window's client area).
  TFrStartVCL(HWND parent, TFrStart& view);
};
