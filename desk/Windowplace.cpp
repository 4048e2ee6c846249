/*
 * Places windows: centred on a screen, or sized to fit a work area, down to a minimum, and centred
 * in it.
 */
#include "desk/Windowplace.h"

#include <algorithm>

TWindowPlace CentredOnScreen(int screenWidth, int screenHeight, int width, int height, int currentLeft,
                             int currentTop) {
  const int top = (screenHeight - height - 10) / 2;
  const int left = (screenWidth - width) / 2;
  return {left >= 0 ? left : currentLeft, top >= 0 ? top : currentTop};
}

TScreenRect PlacedInWorkArea(const TScreenRect& workArea, int width, int height, int minWidth, int minHeight) {
  // E.g. width 1200 in a 1000-wide area with minimum 800 gives 1000; minimum 1300 gives 1200,
  // never above width.
  const int w = std::max(std::min(width, workArea.Width), std::min(minWidth, width));
  const int h = std::max(std::min(height, workArea.Height), std::min(minHeight, height));
  const TWindowPlace place = CentredOnScreen(workArea.Width, workArea.Height, w, h, 0, 0);
  return {workArea.Left + place.Left, workArea.Top + place.Top, w, h};
}
