// qmss params diff FILE --port PORT: the device's parameters compared with a
// parameter file, read with the parameter download's read request and its
// send/skip rule; nothing is written.
#pragma once

#include <string>
#include <vector>

#include "cli/Cliargs.h"

// words: the words after "diff". The exit code: 0 equal, 6 differs.
int RunParamsDiff(const std::vector<std::string>& words, const TCliArgs& parsed);
