// What the download view's progress bar says while a run is under way and
// once it has ended, and how the desktop app names what ended a run that it
// gave up.
#pragma once

#include <cstdint>
#include <string>

#include "comm/Runstatus.h"
#include "core/Runmeter.h"

// The bar's range: the whole run, in thousandths.
inline constexpr int WholeRunBarRange = 1000;

// "4 min left", "45 s left", "2 h 10 min left"; empty while not known (negative).
std::string TimeLeftText(double seconds);
// A wait as a clock reads it: "0:35", "12:05", "1:02:03".
std::string WaitClockText(double seconds);
// A limit in words: "45 s", "12 min", "1 h 40 min".
std::string DurationText(double seconds);

// What the run supervisor says of a run's waits (core/Runsupervisor.h).
struct TRunWait {
  double Seconds = 0;     // since the run started
  bool Answered = false;  // the device has sent a byte since
  double Silent = 0;      // seconds since the device was last heard
  bool Late = false;      // silent longer than an answer takes
};

// The bar's text for a run under way of operation (core/Operations.h):
// - the first connect, before the device has answered: "Connecting: waiting
//   for the scale's boot loader (0:35): power the scale and check the cable";
// - the part and the whole run, e.g. "Main processor: writing 61% · whole run
//   23% · 4 min left" (K7310), "Transferring 61% · 4 min left" (a run of one
//   part), "3 of 12 parameters · 1 min left" (parameter download), "Display:
//   connecting · whole run 40%", "Starting the firmware · whole run 99%";
// - and once an answer is late, how long the device has been silent:
//   "... · no answer for 0:08".
// whole is null while the figures of the whole run are not known. reads: a
// run that only reads the device ("Display: reading 37%"). The text is
// single-byte, with a Latin-1 middle dot between the figures.
std::string RunProgressText(const CmRunStatus& status, uint8_t operation, const TRunFigures* whole,
                            const TRunWait& wait, bool reads = false);

// The bar's text once a run has ended (Done, Failed, Stopped). interrupted:
// a firmware download that ended after data had begun to go to the device.
// cause: why a failed run was given up or failed by the channel's rule
// ("Failed: <cause>"); empty for a port error, whose box has said why.
std::string RunOutcomeText(CmPhase outcome, bool verifies, bool interrupted, const std::string& cause = "");
// A parameter download done whose values read back are not all the file's:
// "Done: 2 values differ from the file".
std::string ParametersDifferText(int differing);

// Why the desktop app gave a run up, for the bar and the log's line: no
// answer at all within seconds; silence in the middle (where: the run status
// when the device was last heard); no end within the run's time-out.
std::string NoAnswerCause(uint8_t operation, double seconds);
std::string StallCause(uint8_t operation, const CmRunStatus& where);
std::string RunTimeCause(double seconds);
