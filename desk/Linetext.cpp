/*
 * Builds the download view's texts about the serial line: its rate and parity, and a note for
 * downloads estimated above LongRunSeconds.
 */
#include "desk/Linetext.h"

#include "desk/Progresstext.h"

std::string LineSettingsText(int32_t baudRate, char parity) {
  std::string text = std::to_string(baudRate) + " baud";
  // A letter 0 (no parity chosen) says nothing.
  if (parity != '\0') text += std::string(", parity ") + parity;
  return text;
}

std::string LongRunText(int32_t baudRate, double estimateSeconds) {
  // The negated test also returns empty for a NaN estimate.
  if (!(estimateSeconds > LongRunSeconds)) return {};
  return "At " + std::to_string(baudRate) + " baud this download takes about " + DurationText(estimateSeconds) +
         "; a faster rate can be set in Settings.";
}
