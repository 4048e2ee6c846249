#include "cli/Runrecord.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cli/Jsonline.h"

namespace {

int OpenForAppend(const std::string& file) {
#ifdef _WIN32
  return ::_open(file.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
#endif
}

void CloseFile(int fd) {
#ifdef _WIN32
  ::_close(fd);
#else
  ::close(fd);
#endif
}

}  // namespace

std::string RecordTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[40];
  // %z gives +0100; ISO 8601's extended form wants +01:00.
  if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local) == 0) return "";
  std::string time = text;
  if (time.size() >= 5 && (time[time.size() - 5] == '+' || time[time.size() - 5] == '-'))
    time.insert(time.size() - 2, ":");
  return time;
}

std::string StationName() {
#ifdef _WIN32
  if (const char* name = std::getenv("COMPUTERNAME"); name && *name) return name;
#else
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
#endif
  return "unknown";
}

std::string RecordLine(const TRunRecord& r) {
  return TJsonLine().Text("time", r.Time).Text("station", r.Station).Text("port", r.Port)
             .Text("operation", r.Operation).Text("file", r.File).Text("sha256", r.Sha256)
             .Text("outcome", r.Outcome).Integer("bytes", r.Bytes).Number("seconds", r.Seconds, 1)
             .Text("cause", r.Cause).Get() +
         "\n";
}

bool RecordFileWritable(const std::string& file, std::string& error) {
  const int fd = OpenForAppend(file);
  if (fd < 0) {
    error = "cannot write the run record " + file + ": " + std::strerror(errno);
    return false;
  }
  CloseFile(fd);
  return true;
}

bool AppendRecord(const std::string& file, const TRunRecord& record, std::string& error) {
  const std::string line = RecordLine(record);
  const int fd = OpenForAppend(file);
  if (fd < 0) {
    error = "cannot write the run record " + file + ": " + std::strerror(errno);
    return false;
  }
#ifdef _WIN32
  const long long written = ::_write(fd, line.data(), static_cast<unsigned>(line.size()));
#else
  const long long written = ::write(fd, line.data(), line.size());
#endif
  const int writeError = errno;
  CloseFile(fd);
  if (written != static_cast<long long>(line.size())) {
    error = "the run record " + file + " was not written whole: " +
            (written < 0 ? std::string(std::strerror(writeError)) : std::string("only part of the line went to the disk (is it full?)"));
    return false;
  }
  return true;
}
