// A run record (RUNS.JSONL, core/Runrecord.h) as the desktop app's run
// history shows it: the file read once into memory, each record's place and
// outcome noted (found by its key, not by reading the record), each record
// read whole only when it is shown. So a record of 10,000 runs opens at once
// and filters by outcome without reading every record again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TRunHistory {
 public:
  // Of a larger file only its end is read: the history shows the newest runs.
  static constexpr size_t MaxBytes = size_t{64} << 20;

  // Reads file, at most the last maxBytes of it. A missing file is an empty
  // history; false with a message when the file is there but cannot be read.
  bool Load(const std::string& file, std::string& error, size_t maxBytes = MaxBytes);

  // The records, newest first: index 0 is the last one written.
  size_t Count() const { return Lines.size(); }
  // The record's outcome word ("verified", "failed", ...).
  const std::string& Outcome(size_t index) const;
  // The record's fields as written (texts, numbers as their JSON text); read
  // from the file's text now.
  std::map<std::string, std::string> Fields(size_t index) const;

  // Lines that hold no record (damaged, or not written by a run); left out.
  size_t Unreadable() const { return Skipped; }
  // The file was larger than its limit: its older runs are left out.
  bool Truncated() const { return Cut; }

 private:
  struct TLine {
    uint32_t Offset;
    uint32_t Length;
    uint16_t Outcome;  // in Outcomes
  };
  const TLine& At(size_t index) const { return Lines[Lines.size() - 1 - index]; }

  std::string Text;
  std::vector<TLine> Lines;  // in file order
  std::vector<std::string> Outcomes;  // the distinct words, a handful
  size_t Skipped = 0;
  bool Cut = false;
};
