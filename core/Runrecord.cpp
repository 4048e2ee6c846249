#include "core/Runrecord.h"

#include <cerrno>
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
  const std::tm local = LocalTime(std::time(nullptr));
  char text[40];
  // %z gives +0100; ISO 8601's extended form wants +01:00.
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "";
  std::string time = text;
  if (time.size() >= 5 && (time[time.size() - 5] == '+' || time[time.size() - 5] == '-'))
    time.insert(time.size() - 2, ":");
  return time;
}

std::string StationName() {
  const std::string name = HostName();
  return name.empty() ? "unknown" : name;
}

std::string RecordLine(const TRunRecord& r) {
  return TJsonLine().Text("time", r.Time).Text("station", r.Station).Text("port", r.Port)
             .Text("operation", r.Operation).Text("file", r.File).Text("sha256", r.Sha256)
             .Text("outcome", r.Outcome).Integer("bytes", r.Bytes).Number("seconds", r.Seconds, 1)
             .Text("cause", r.Cause).Get() +
         "\n";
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
