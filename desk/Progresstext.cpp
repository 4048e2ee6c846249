#include "desk/Progresstext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comm/K7310map.h"

namespace {
// A middle dot (Latin-1), between the figures.
const std::string Dot = " \xB7 ";
}  // namespace

std::string TimeLeftText(double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds)) return {};
  char text[48];
  // Rounded up: a run is not over before the time said.
  const long long whole = static_cast<long long>(std::ceil(seconds));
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

std::string RunProgressText(const CmRunStatus& status, bool parameters, const TRunFigures* whole) {
  const int64_t total = status.TotalUnits;
  const int64_t done = std::max<int64_t>(0, std::min(status.DoneUnits, total));
  std::string text;
  if (parameters) {
    text = std::to_string(done) + " of " + std::to_string(total) + " parameters";
  } else {
    const std::string percent = std::to_string(total > 0 ? done * 100 / total : 0) + "%";
    const bool verifying = status.Phase == CmPhase::Verifying;
    if (status.Part >= 0 && status.Part < K7310ProcessorCount) {
      text = std::string(K7310Processors[status.Part].Name) + ": " + (verifying ? "verifying " : "writing ") + percent;
      if (whole) text += Dot + "whole run " + std::to_string(static_cast<int>(whole->Fraction * 100)) + "%";
    } else {
      text = (verifying ? "Verifying " : "Transferring ") + percent;
    }
  }
  if (whole) {
    const std::string left = TimeLeftText(whole->SecondsLeft);
    if (!left.empty()) text += Dot + left;
  }
  return text;
}

std::string RunOutcomeText(CmPhase outcome, bool verifies, bool interrupted) {
  switch (outcome) {
    case CmPhase::Done:
      return verifies ? "Done: verified" : "Done";
    case CmPhase::Failed:
      return interrupted ? "Failed: the device holds an incomplete firmware; download again." : "Failed";
    case CmPhase::Stopped:
      return interrupted ? "Stopped: the device holds an incomplete firmware; download again." : "Stopped";
    default:
      return {};
  }
}
