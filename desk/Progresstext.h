// What the download view's progress bar says while a run is under way and
// once it has ended.
#pragma once

#include <string>

#include "comm/Runstatus.h"
#include "core/Runmeter.h"

// "4 min left", "45 s left", "2 h 10 min left"; empty while not known (negative).
std::string TimeLeftText(double seconds);

// The bar's text for a running transfer (TotalUnits above 0): the part and
// the whole run, e.g. "Main processor: writing 61% · whole run 23% · 4 min
// left" (K7310), "Transferring 61% · 4 min left" (a run of one part),
// "3 of 12 parameters · 1 min left" (parameter download). whole is null while
// the figures of the whole run are not known. The text is single-byte, with
// a Latin-1 middle dot between the figures.
std::string RunProgressText(const CmRunStatus& status, bool parameters, const TRunFigures* whole);

// The bar's text once a run has ended (Done, Failed, Stopped). interrupted:
// a firmware download that ended after data had begun to go to the device.
std::string RunOutcomeText(CmPhase outcome, bool verifies, bool interrupted);
