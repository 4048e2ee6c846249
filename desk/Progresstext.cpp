/*
 * Turns a run's status, waits and ending into the one-line texts the views show: progress while a
 * run goes, its outcome, and the cause given when it fails. Progress and stall texts name the
 * K7310 processor when Part indexes one. Done counts are clamped to 0..TotalUnits, so out-of-range
 * counts still read sensibly. Remaining times are rounded up; elapsed wait clocks are truncated.
 */
#include "desk/Progresstext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comm/K7310map.h"
#include "core/Operations.h"

namespace {
// A middle dot (Latin-1), between the figures.
const std::string Dot = " \xB7 ";

// Done is clamped before dividing, so 150 of 100 gives 100% and -5 gives 0%; a total of 0 or less
// gives 0% with no division. Integer division truncates: 199 of 200 is 99%.
std::string Percent(const CmRunStatus& status) {
  const int64_t total = status.TotalUnits;
  const int64_t done = std::max<int64_t>(0, std::min(status.DoneUnits, total));
  return std::to_string(total > 0 ? done * 100 / total : 0) + "%";
}

// PartName indexes the processor table unchecked, so it is called only where this holds.
bool OnK7310Part(const CmRunStatus& status) { return status.Part >= 0 && status.Part < K7310ProcessorCount; }

std::string PartName(const CmRunStatus& status) { return K7310Processors[status.Part].Name; }

// What the device is waited for by: the boot loader of a firmware download,
// the scale's program for parameters.
std::string WaitedFor(uint8_t operation) {
  return operation == OpParDl ? "the scale" : "the scale's boot loader";
}
}  // namespace

std::string TimeLeftText(double seconds) {
  // NaN fails seconds >= 0, so negative, NaN and infinite times give an empty text, which
  // RunProgressText takes as nothing to add.
  if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
  char text[48];
  // Rounded up: a run is not over before the time said.
  const long long whole = static_cast<long long>(std::ceil(seconds));
  // Minutes are rounded up from the rounded seconds: 59.2 s becomes 60, then (60+59)/60 = 1 min;
  // 3601 s gives 61 minutes, shown as 1 h 1 min; 7200 s gives exactly 2 h.
  if (whole < 60) {
    std::snprintf(text, sizeof text, "%lld s left", whole);
  } else if (whole < 3600) {
    std::snprintf(text, sizeof text, "%lld min left", (whole + 59) / 60);
  } else {
    const long long minutes = (whole + 59) / 60;
    if (minutes % 60 == 0)
      std::snprintf(text, sizeof text, "%lld h left", minutes / 60);
    else
      std::snprintf(text, sizeof text, "%lld h %lld min left", minutes / 60, minutes % 60);
  }
  return text;
}

std::string WaitClockText(double seconds) {
  // Truncated, as a clock counting up: 125.9 s shows 2:05, 3725 s shows 1:02:05, and negative, NaN
  // or infinite shows 0:00.
  const long long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long long>(seconds) : 0;
  char text[32];
  if (whole < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// The time-left wording without its suffix: 90 s gives "2 min"; a time TimeLeftText rejects gives
// an empty text.
std::string DurationText(double seconds) {
  std::string text = TimeLeftText(seconds);
  const size_t left = text.rfind(" left");
  return left == std::string::npos ? text : text.substr(0, left);
}

std::string RunProgressText(const CmRunStatus& status, uint8_t operation, const TRunFigures* whole,
                            const TRunWait& wait, bool reads) {
  // An unanswered connect shows only the wait and what to check, leaving out the part, whole-run
  // and time-left figures below.
  if (status.Phase == CmPhase::Connecting && !wait.Answered)
    return "Connecting: waiting for " + WaitedFor(operation) + " (" + WaitClockText(wait.Seconds) +
           "): power the scale and check the cable";
  const bool k7310 = operation == OpSwDlK7310;
  std::string text;
  switch (status.Phase) {
    case CmPhase::Connecting:
      text = k7310 && OnK7310Part(status) ? PartName(status) + ": connecting" : "Connecting";
      break;
    case CmPhase::Finishing:
      text = "Starting the firmware";
      break;
    default:
      // Parameter downloads count parameters rather than percent, e.g. "12 of 40 parameters".
      if (operation == OpParDl) {
        const int64_t total = status.TotalUnits;
        text = std::to_string(std::max<int64_t>(0, std::min(status.DoneUnits, total))) + " of " +
               std::to_string(total) + " parameters";
      } else if (OnK7310Part(status)) {
        text = PartName(status) + ": " + (status.Phase == CmPhase::Verifying ? "verifying " : reads ? "reading " : "writing ") +
               Percent(status);
      } else {
        text = (status.Phase == CmPhase::Verifying ? "Verifying " : reads ? "Reading " : "Transferring ") + Percent(status);
      }
      break;
  }
  // The whole-run share is added for K7310 downloads only, truncated: a Fraction of 0.999 shows
  // 99%.
  if (whole && k7310) text += Dot + "whole run " + std::to_string(static_cast<int>(whole->Fraction * 100)) + "%";
  // A late wait ends the text with how long the device has been silent, in place of the time left.
  if (wait.Late) return text + Dot + "no answer for " + WaitClockText(wait.Silent);
  if (whole) {
    const std::string left = TimeLeftText(whole->SecondsLeft);
    if (!left.empty()) text += Dot + left;
  }
  return text;
}

// Outcomes other than Done, Failed and Stopped give an empty text. interrupted adds the
// incomplete-firmware warning; after a cause it stands alone, otherwise it also says to download
// again.
std::string RunOutcomeText(CmPhase outcome, bool verifies, bool interrupted, const std::string& cause) {
  const std::string incomplete = "the device holds an incomplete firmware";
  switch (outcome) {
    case CmPhase::Done:
      return verifies ? "Done: verified" : "Done";
    case CmPhase::Failed:
      if (!cause.empty()) return "Failed: " + cause + (interrupted ? "; " + incomplete : "");
      return interrupted ? "Failed: " + incomplete + "; download again." : "Failed";
    case CmPhase::Stopped:
      return interrupted ? "Stopped: " + incomplete + "; download again." : "Stopped";
    default:
      return {};
  }
}

// Singular for exactly 1 only: 0 gives "0 values differ".
std::string ParametersDifferText(int differing) {
  return "Done: " + std::to_string(differing) + (differing == 1 ? " value differs" : " values differ") +
         " from the file";
}

std::string NoAnswerCause(uint8_t operation, double seconds) {
  return "no answer from " + WaitedFor(operation) + " within " + DurationText(seconds) +
         ": power the scale and check the cable";
}

std::string StallCause(uint8_t operation, const CmRunStatus& where) {
  std::string at;
  if (operation == OpParDl) {
    // The stalled parameter is the one after those done, held between 1 and the total: 5 done of
    // 40 gives parameter 6 of 40, 40 of 40 stays 40, and a total of 0 gives parameter 1 of 0.
    at = "parameter " + std::to_string(std::min(where.DoneUnits + 1, std::max<int64_t>(where.TotalUnits, 1))) + " of " +
         std::to_string(where.TotalUnits);
  } else {
    switch (where.Phase) {
      case CmPhase::Connecting:
        at = OnK7310Part(where) ? "the connect of " + PartName(where) : "the connect";
        break;
      case CmPhase::Transferring:
        at = OnK7310Part(where) ? PartName(where) + " " + Percent(where) : Percent(where) + " of the image";
        break;
      case CmPhase::Verifying:
        at = (OnK7310Part(where) ? PartName(where) + " " : std::string()) + "(verifying " + Percent(where) + ")";
        break;
      // Any other phase, Finishing among them, is reported as the firmware start.
      default:
        at = "the start of the firmware";
        break;
    }
  }
  return "the device stopped answering at " + at + ": check the cable and the power";
}

// Worked through DurationText: 1800 s gives "within 30 min".
std::string RunTimeCause(double seconds) {
  return "no end of the run within " + DurationText(seconds) + ": check the cable and the line's rate";
}
