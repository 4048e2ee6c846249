// Starts a Windows program, waits until its main window with the given title
// is shown, closes it as a person would (WM_CLOSE, as the title bar's close
// button; a question asked then, in a message box of the given title, is
// answered Yes) and waits for the program to end. The installer check of
// make package-test starts the installed desktop app with it under Wine.
//
// Usage: startclose PROGRAM TITLE [WORKING_FOLDER [QUESTION_TITLE]]
// Exit code 0 when the window appeared and the program then ended with 0;
// otherwise what failed is printed and the code is 1 (a program that does
// not end after the close is ended, and that is a failure too).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// How long the program may take to show its window, and to end after the
// close: generous, a first start under Wine is slow.
constexpr DWORD ShowWaitMs = 60000;
constexpr DWORD EndWaitMs = 30000;
constexpr DWORD PollMs = 100;

struct TSearch {
  DWORD Process;
  const std::string* Title;
  HWND Found;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<TSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->Process || !IsWindowVisible(window)) return TRUE;
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  if (*search->Title != title) return TRUE;
  search->Found = window;
  return FALSE;
}

HWND FindShown(DWORD process, const std::string& title) {
  TSearch search{process, &title, nullptr};
  EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

BOOL CALLBACK Print(HWND window, LPARAM parameter) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != static_cast<DWORD>(parameter) || !IsWindowVisible(window)) return TRUE;
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  std::fprintf(stderr, "startclose:   a window \"%s\" is still shown\n", title);
  return TRUE;
}

// What the program still shows (a question or an error box that holds the
// close up), so that a failure says why.
void PrintShown(DWORD process) { EnumWindows(Print, static_cast<LPARAM>(process)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: startclose PROGRAM TITLE [WORKING_FOLDER [QUESTION_TITLE]]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string title = argv[2];
  const char* folder = argc >= 4 && *argv[3] ? argv[3] : nullptr;
  const std::string question = argc == 5 ? argv[4] : "";

  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup,
                      &started)) {
    std::fprintf(stderr, "startclose: %s did not start (system error %lu)\n", program.c_str(), GetLastError());
    return 1;
  }
  CloseHandle(started.hThread);

  HWND window = nullptr;
  for (DWORD waited = 0; !window && waited < ShowWaitMs; waited += PollMs) {
    if (WaitForSingleObject(started.hProcess, PollMs) == WAIT_OBJECT_0) break;
    window = FindShown(started.dwProcessId, title);
  }
  if (!window) {
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    std::fprintf(stderr, "startclose: %s showed no window \"%s\" (%s)\n", program.c_str(), title.c_str(),
                 code == STILL_ACTIVE ? "still running" : "it ended");
    if (code == STILL_ACTIVE) PrintShown(started.dwProcessId);
    if (code == STILL_ACTIVE) TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hProcess);
    return 1;
  }

  PostMessageA(window, WM_CLOSE, 0, 0);
  bool ended = false;
  bool answered = question.empty();
  for (DWORD waited = 0; !ended && waited < EndWaitMs; waited += PollMs) {
    ended = WaitForSingleObject(started.hProcess, PollMs) == WAIT_OBJECT_0;
    if (ended || answered) continue;
    HWND box = FindShown(started.dwProcessId, question);
    HWND yes = box ? GetDlgItem(box, IDYES) : nullptr;
    if (!yes) continue;
    SendMessageTimeoutA(yes, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    answered = true;
  }
  if (!ended) {
    std::fprintf(stderr, "startclose: %s did not end after its window was closed%s\n", program.c_str(),
                 answered ? "" : " (no question to answer came)");
    PrintShown(started.dwProcessId);
    TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hProcess);
    return 1;
  }
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  if (code != 0) {
    std::fprintf(stderr, "startclose: %s ended with exit code %lu\n", program.c_str(), code);
    return 1;
  }
  std::printf("startclose: \"%s\" shown and closed\n", title.c_str());
  return 0;
}
