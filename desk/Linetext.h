// What the download view says of the serial line: its rate and parity
// beside the port, and where a firmware download takes long at that rate,
// how long and that a faster one can be set.
#pragma once

#include <cstdint>
#include <string>

// A download estimated longer than this is said beside the loaded file.
inline constexpr double LongRunSeconds = 10 * 60;

// "1200 baud, parity E".
std::string LineSettingsText(int32_t baudRate, char parity);
// "At 1200 baud this download takes about 1 h 40 min; a faster rate can be
// set in Settings." for an estimate above LongRunSeconds; empty otherwise.
std::string LongRunText(int32_t baudRate, double estimateSeconds);
