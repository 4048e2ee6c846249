#include "core/Runrecord.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/Jsonline.h"
#include "core/Operations.h"
#include "files/Fileio.h"

std::string RecordOperationOf(uint8_t operation) {
  switch (operation) {
    case OpSwDlK7310: return "download k7310";
    case OpSwDlTrx5170: return "download trx5170l";
    case OpParDl: return "params send";
    case OpParUlTest:
    case OpParUlDownload: return "params receive";
    default: return "";
  }
}

std::string RecordTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local = LocalTime(now);
  // The zone's offset from the clocks themselves: Windows' C library gives
  // %z as the zone's name, not as +0100. The UTC fields read as a local time
  // lie the offset before now.
  std::tm utc = UtcTime(now);
  utc.tm_isdst = local.tm_isdst;
  const long offset = std::lround(std::difftime(now, std::mktime(&utc)) / 60);
  char text[48];
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "";
  const long minutes = offset < 0 ? -offset : offset;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(text) + zone;
}

std::string StationName() {
  const std::string name = HostName();
  return name.empty() ? "unknown" : name;
}

std::string RecordLine(const TRunRecord& r) {
  TJsonLine line;
  line.Text("time", r.Time).Text("station", r.Station).Text("port", r.Port)
      .Text("operation", r.Operation).Text("file", r.File).Text("sha256", r.Sha256)
      .Text("image_sha256", r.ImageSha256)
      .Text("outcome", r.Outcome).Integer("bytes", r.Bytes).Number("seconds", r.Seconds, 1)
      .Text("cause", r.Cause);
  if (!r.Backup.empty()) line.Text("backup", r.Backup);
  return line.Get() + "\n";
}

bool RecordFileWritable(const std::string& file, std::string& error) {
  const int fd = OpenFileForAppend(file);
  if (fd < 0) {
    error = "cannot write the run record " + file + ": " + std::strerror(errno);
    return false;
  }
  CloseFile(fd);
  return true;
}

bool AppendRecord(const std::string& file, const TRunRecord& record, std::string& error) {
  const std::string line = RecordLine(record);
  const int fd = OpenFileForAppend(file);
  if (fd < 0) {
    error = "cannot write the run record " + file + ": " + std::strerror(errno);
    return false;
  }
  const long written = WriteFileBytes(fd, line.data(), line.size());
  const int writeError = errno;
  const bool closed = CloseFile(fd);
  if (written != static_cast<long>(line.size()) || !closed) {
    error = "the run record " + file + " was not written whole: " +
            (written < 0 ? std::string(std::strerror(writeError))
                         : std::string("only part of the line went to the disk (is it full?)"));
    return false;
  }
  return true;
}
