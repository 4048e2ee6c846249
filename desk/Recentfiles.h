// The files loaded last, per operation: the download view lists them beside
// Open, the newest first, so that the file of the last run is one click
// away. They live in the INI file's section "RECENT", keys
// "<operation>-1" (the newest) to "<operation>-8", where <operation> names
// the operation in the run record's words, upper case, '-' for the blank:
// DOWNLOAD-K7310, DOWNLOAD-TRX5170L, PARAMS-SEND. The section is written
// after every other (TFMain, once the model has written its keys), so that a
// fresh file keeps the order of the others.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TIniFile;

class TRecentFiles {
 public:
  static constexpr int Max = 8;
  static constexpr const char* Section = "RECENT";

  // The keys' stem of an operation that opens a file; empty for the others.
  static std::string KeyStem(uint8_t operation);

  void Read(const TIniFile& ini);
  // Writes every list, and takes away the keys of entries that are gone;
  // writes nothing (no section) while there is nothing to keep.
  void Write(TIniFile& ini) const;

  // The newest first.
  const std::vector<std::string>& Files(uint8_t operation) const;
  // A file loaded: it becomes the newest, once (the same file named another
  // way counts once), and the oldest beyond Max goes.
  void Add(uint8_t operation, const std::string& file);
  void Remove(uint8_t operation, const std::string& file);

 private:
  std::map<uint8_t, std::vector<std::string>> Lists;
};
