#include "cli/Downloadlog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "comm/Portmap.h"

std::string PortFileName(const std::string& port) {
  if (const int n = ComNumber(port); n > 0) return ComName(n);
  std::string name = port.rfind("/dev/", 0) == 0 ? port.substr(5) : port;
  while (!name.empty() && name.front() == '/') name.erase(name.begin());
  for (char& c : name)
    if (c == '/' || c == ' ' || c == ':' || c == '\\') c = '-';
  return name;
}

std::string PortLogFileName(const std::string& port) { return "LOG-" + PortFileName(port) + ".TXT"; }

bool LogFileWritable(const std::string& file, std::string& error) {
  FILE* log = std::fopen(file.c_str(), "ab");
  if (!log) {
    error = "cannot write the log " + file + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(log);
  return true;
}
