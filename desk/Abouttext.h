// Help, About: what this program is (version, build, toolkit) and where it
// keeps its things (INI file, log file, the COM numbers' devices), for a
// technician reporting a problem or finding a port.
#pragma once

#include <string>

class TFMain;

// The box's text, one fact a line. toolkit: the line that names the toolkit
// and its version ("Qt 6.4.2 (built with 6.4.2)").
std::string AboutText(const TFMain& main, const std::string& toolkit);
