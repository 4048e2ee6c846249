// Where the forms open: centred on the screen, 5 pixels above the middle.
#pragma once

struct TWindowPlace {
  int Left = 0;
  int Top = 0;
};

// A window of width by height on a screen of screenWidth by screenHeight:
// top = (screen height - height - 10) / 2, left = (screen width - width) / 2;
// a coordinate that would be negative keeps the current one.
TWindowPlace CentredOnScreen(int screenWidth, int screenHeight, int width, int height, int currentLeft,
                             int currentTop);
