// The total hex file tool's widgets: the controls at their design places,
// their events forwarded to the tool's handlers (desk/Frametooltotalhex).
#pragma once

#include <windows.h>

#include "win/Viewpanel.h"

class TFrToolTotalHex;

class TFrToolTotalHexVCL : public TViewPanel {
 public:
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 698;

  // Made hidden on parent (the main window's client area).
  TFrToolTotalHexVCL(HWND parent, TFrToolTotalHex& view);

 protected:
  // The grid takes the frame's width and height beside the memo, which keeps
  // its design size.
  void FitToFrame(int width, int height) override;

 private:
  TFrToolTotalHex& View;
};
