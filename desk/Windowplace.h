// Where the windows open: centred on the screen, 5 pixels above the middle,
// and never larger than the monitor's work area (the screen less its task
// bar): a window designed larger (the main window at 144 DPI is 1536 by
// 1152 pixels) shrinks to it, so that its title bar and close box stay on
// the screen.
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

// A rectangle of the screen, in the toolkit's pixels.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// A window of width by height in a monitor's work area: as designed where
// it fits, else as large as the work area, though not below minWidth by
// minHeight (what it needs to show all of its controls); centred in the
// work area as CentredOnScreen centres it, and where it is larger, at the
// work area's top left corner.
TScreenRect PlacedInWorkArea(const TScreenRect& workArea, int width, int height, int minWidth = 0,
                             int minHeight = 0);
