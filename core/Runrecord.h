// The run record: one JSON object a line for each port and run, appended
// whole, so that the ports of one command, several qmss processes and the
// desktop app may share one file on a line station. qmss writes it with
// --record FILE.jsonl, the desktop app to RUNS.JSONL in its working folder.
#pragma once

#include <cstdint>
#include <string>

// The desktop app's record, in its working folder.
inline constexpr const char* DesktopRecordFile = "RUNS.JSONL";

struct TRunRecord {
  std::string Time;       // the start, ISO 8601 with the zone: 2026-12-13T12:04:05+01:00
  std::string Station;    // the host name
  std::string Port;       // as given
  std::string Operation;  // "download k7310", "download trx5170l", "params send", "params receive"
  std::string File;
  std::string Sha256;     // of the file; empty when there is none
  std::string ImageSha256;  // a firmware download's image (core/Imagechecksum.h); empty for other runs
  std::string Outcome;    // verified, done, failed or stopped
  int64_t Bytes = 0;
  double Seconds = 0;
  std::string Cause;      // empty when the run succeeded
  // The backup file written before a download (the desktop's backup before
  // download). Last, and only in a record that has one, so that every
  // other record stays as it was.
  std::string Backup;
};

// The record's name of a device operation (core/Operations.h): "download
// k7310", "download trx5170l", "params send", "params receive"; empty for
// one that runs nothing.
std::string RecordOperationOf(uint8_t operation);

// The current local time as a record's time.
std::string RecordTimeNow();
// This computer's name; "unknown" when the system gives none.
std::string StationName();

// The record as one line of JSON, its line end included.
std::string RecordLine(const TRunRecord& record);

// Whether file can be appended to (created when missing), before a run: a
// record that cannot be written is a usage error, not a surprise at the end.
bool RecordFileWritable(const std::string& file, std::string& error);
// Appends the record with one write to a descriptor opened for appending,
// so that lines of several writers never mix. False with a message.
bool AppendRecord(const std::string& file, const TRunRecord& record, std::string& error);
