// The small modeless dialog shown while the communication ends for exit: its
// texts and size, for every widget side that draws it.
#pragma once

inline constexpr const char* CommClosingTitle = "Afslutter";
inline constexpr const char* CommClosingLabel = "Kommunikationen afsluttes";
inline constexpr int CommClosingWidth = 232;
inline constexpr int CommClosingHeight = 109;
