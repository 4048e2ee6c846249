// The download and parameter view's widgets: the controls at their design
// places, their events forwarded to the view's handlers. What they show is
// the view's to say (desk/Frameserswdl).
#pragma once

#include <windows.h>

#include "win/Viewpanel.h"

class TFrSerSwDl;

class TFrSerSwDlVCL : public TViewPanel {
 public:
  static constexpr int DesignWidth = 1024;
  static constexpr int DesignHeight = 690;

  // Made hidden on parent (the main window's client area).
  TFrSerSwDlVCL(HWND parent, TFrSerSwDl& view);

 protected:
  // The memo grows to the frame's bottom; the grid takes the rest of its
  // width and height; the bar runs across the frame.
  void FitToFrame(int width, int height) override;

 private:
  TFrSerSwDl& View;
};
