// A run status as a channel publishes it, for tests: the phase, the part
// (K7310 processor by index, or none) and the units done of the total.
#pragma once

#include <cstdint>

#include "comm/Runstatus.h"

inline CmRunStatus RunStatusOf(CmPhase phase, int part = CmRunStatus::NoPart, int64_t done = 0, int64_t total = 0) {
  CmRunStatus s;
  s.Phase = phase;
  s.Part = part;
  s.DoneUnits = done;
  s.TotalUnits = total;
  return s;
}
