#include "desk/Barcolours.h"

#include <cmath>

TColour ReadableTextOn(TColour fill) {
  // The relative luminance of an sRGB colour.
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * channel(fill.Red) + 0.7152 * channel(fill.Green) + 0.0722 * channel(fill.Blue);
  // Contrast against white (1.05 / (L + 0.05)) and against black ((L + 0.05) / 0.05).
  return 1.05 / (luminance + 0.05) >= (luminance + 0.05) / 0.05 ? TColour{255, 255, 255} : TColour{0, 0, 0};
}
