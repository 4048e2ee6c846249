// A run of a channel that only looks at a device (identify, back up, verify,
// compare parameters): which channel, what the log's line and the run record
// call it, the parts and units its progress counts, the bytes its limits
// follow from, and what the run found once it completed. Both hosts run
// these the same way: qmss through its device run (cli/Devicerun.h), the
// desktop app through the model (TModel::SetLook), whose run watch holds it
// to the same limits and writes the same record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Channelfactory.h"
#include "core/Runlimits.h"
#include "core/Runverdict.h"

// How a looking run that completed came out.
enum class TLookEnd : uint8_t {
  Done,       // what was asked for is there (identified, read, equal)
  Differs,    // the device differs from the file
  Protected,  // the device refuses to be read (read protection)
  NoAnswer,   // a processor wanted did not answer
  Failed,     // it answered, but not usably (a route that did not hold, reads that did not agree, a file not written)
};

struct TLookFinding {
  TLookEnd End = TLookEnd::Done;
  std::string Cause;  // why End is not Done, in a technician's words
  int64_t Units = -1;  // for the log's line; -1: as far as the run got
  std::string WrittenAt;  // the file the run wrote, or where its data was kept; empty: none
};

struct TRunLook {
  std::string LogOperation;     // "Read - K7310"
  std::string RecordOperation;  // "read k7310"
  std::string File;             // the file read or written; empty: none
  uint8_t Operation = 0;        // whose line settings the run uses
  TChannelFactory Factory;
  // The units of each part (K7310 processors by index, or one entry) and
  // the parts' names (none for a run of one part).
  std::vector<int64_t> PartUnits;
  std::vector<std::string> PartNames;
  const char* UnitWord = "bytes";
  TRunVerdict Success = TRunVerdict::Done;  // how a completed run that found nothing wrong is named
  // The limits: K7310 for the longest answer wait, the bytes both ways for
  // the run time-out.
  bool K7310 = false;
  int64_t RunBytes = 0;
  // Once the run has completed: what it found (the host thread; the worker
  // has finished with the run's results).
  std::function<TLookFinding()> Conclude;
  // A run that failed before its end (its final reboot went unanswered, a
  // limit came): true when what it gathered stands all the same, with
  // finding (its Cause on entry: why the run failed) saying what became of
  // it; the run has failed all the same. None: nothing stands.
  std::function<bool(TLookFinding& finding)> Salvage;
};

// The verdict of a completed looking run.
TRunVerdict LookVerdict(TLookEnd end, TRunVerdict success);

// The limits of a looking run at the line's settings with the host's
// connect limit: the stall limit of the line, the run time-out of its bytes.
TRunLimits LookLimits(const TRunLook& look, int32_t baudRate, char parity, double connectSeconds);
