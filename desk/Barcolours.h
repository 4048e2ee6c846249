// The colours of the progress bar that are the desktop's own rather than the
// style's: the fill after a failed run, and the text that reads on a fill.
#pragma once

#include <cstdint>

struct TColour {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
};

// The colour the desktops use for errors and destructive actions.
inline constexpr TColour FailedBarColour{0xC0, 0x1C, 0x28};

// Black or white, whichever has the higher contrast against the fill.
TColour ReadableTextOn(TColour fill);
