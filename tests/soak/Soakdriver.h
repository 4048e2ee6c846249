// The soak's driver: runs every run as a child process of this program (so
// that a crash, a leak report or a hang is pinned on one run and its seed),
// a few at a time, kills a run that outlives its deadline, and prints what
// the runs reported. With Load it keeps that many busy loops running beside
// the runs and ends them itself, whatever way the soak ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/Simulators.h"

struct SoakSettings {
  int Runs = 50;         // per kind
  std::vector<SimKind> Kinds;  // the kinds to run; empty for all
  uint64_t Seed = 1;     // the first run's seed; run i has Seed + i
  std::vector<std::pair<SimKind, uint64_t>> Only;  // when set, just these runs
  int Jobs = 6;          // runs at the same time
  double Scale = 1.0;    // deadline stretch
  int Deadline = 0;      // seconds a whole run may take; 0: the kind's own
  int Load = 0;          // busy loops beside the runs, to starve them of processor time
  std::string LogDir;    // logs of failed runs stay here
  std::string Program;   // this program, to start the runs with
};

// Prints progress and the summary to stdout; 0 when every run verified.
int RunSoakDriver(const SoakSettings& settings);
