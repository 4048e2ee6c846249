#include "cli/Terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>

namespace {
constexpr int DefaultColumns = 80;
}  // namespace

bool IsLiveTerminal(FILE* out) {
#ifdef _WIN32
  return _isatty(_fileno(out)) != 0;
#else
  if (::isatty(fileno(out)) != 1) return false;
  const char* term = std::getenv("TERM");
  return !(term && std::strcmp(term, "dumb") == 0);
#endif
}

int TerminalColumns(FILE* out) {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
  if (handle != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(handle, &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
#else
  winsize size{};
  if (::ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  if (const char* columns = std::getenv("COLUMNS")) {
    const int n = std::atoi(columns);
    if (n > 0) return n;
  }
  return DefaultColumns;
}

std::string FitToColumns(const std::string& text, int columns) {
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  return text.size() <= room ? text : text.substr(0, room);
}
