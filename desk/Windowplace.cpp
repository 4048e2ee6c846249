#include "desk/Windowplace.h"

TWindowPlace CentredOnScreen(int screenWidth, int screenHeight, int width, int height, int currentLeft,
                             int currentTop) {
  const int top = (screenHeight - height - 10) / 2;
  const int left = (screenWidth - width) / 2;
  return {left >= 0 ? left : currentLeft, top >= 0 ? top : currentTop};
}
