#include "cli/Parallelrun.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>

#include "cli/Devicerun.h"
#include "cli/Downloadlog.h"
#include "cli/Exitcodes.h"
#include "cli/Figuretext.h"
#include "core/Jsonfields.h"
#include "core/Jsonline.h"
#include "cli/Terminal.h"

#ifndef _WIN32
namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(100);
// The worker's descriptor for its table.
constexpr int TableFd = 3;

struct TWorker {
  std::string Port;
  std::string LogFile;
  pid_t Pid = -1;
  int OutFd = -1;    // its JSON events
  int ErrFd = -1;    // its errors and closing line
  int TableOutFd = -1;  // its table
  std::string OutBuffer, ErrBuffer, Table;
  bool Exited = false;
  int ExitCode = -1;
  // From its events.
  std::string Phase = "starting";
  double Percent = 0;
  int64_t BytesDone = 0, BytesTotal = 0;
  double Rate = 0, Elapsed = 0, Left = -1;
  bool GotDone = false;
  int64_t DoneBytes = 0;
  double DoneSeconds = 0;
  bool Incomplete = false;  // stopped once the device had answered
  int LastTenth = -1;
  std::string LastPhase;
};

// This program's own file, for the workers.
std::string SelfProgram() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

bool Spawn(const std::string& program, const std::vector<std::string>& args, TWorker& worker, std::string& error) {
  int out[2], err[2], table[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  if (pipe2(table, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::strerror(errno);
    for (int fd : {out[0], out[1], err[0], err[1], table[0], table[1]}) ::close(fd);
    return false;
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // dup2 onto itself keeps close-on-exec: cleared by hand then.
    if (table[1] == TableFd)
      fcntl(TableFd, F_SETFD, 0);
    else
      dup2(table[1], TableFd);
    execv(program.c_str(), argv.data());
    _exit(ExitUsage);
  }
  for (int fd : {out[1], err[1], table[1]}) ::close(fd);
  worker.Pid = pid;
  worker.OutFd = out[0];
  worker.ErrFd = err[0];
  worker.TableOutFd = table[0];
  return true;
}

class TParallelRun {
 public:
  TParallelRun(std::vector<TWorker>& workers, const TDeviceOptions& options)
      : Workers(workers), Options(options), Live(IsLiveTerminal(stderr) && !options.Quiet && !options.Json) {}

  void Event(TWorker& w, const std::string& line) {
    std::map<std::string, std::string> f;
    if (!ReadJsonFields(line, f)) return;
    if (Options.Json) {
      // The worker's event with its port first; its start event names the
      // port already, and a key is given once.
      std::string rest = line.substr(line.find('{') + 1);
      const std::string ownPort = "\"port\":" + JsonText(w.Port);
      if (const size_t at = rest.find("," + ownPort); at != std::string::npos) rest.erase(at, ownPort.size() + 1);
      std::printf("{\"port\":%s,%s\n", JsonText(w.Port).c_str(), rest.c_str());
      std::fflush(stdout);
    }
    const std::string& event = f["event"];
    if (event == "progress") {
      w.Phase = f["phase"];
      w.Percent = std::atof(f["percent"].c_str());
      w.BytesDone = std::atoll(f["bytes_done"].c_str());
      w.BytesTotal = std::atoll(f["bytes_total"].c_str());
      w.Rate = std::atof(f["bytes_per_s"].c_str());
      w.Elapsed = std::atof(f["elapsed_s"].c_str());
      w.Left = f["left_s"] == "null" ? -1 : std::atof(f["left_s"].c_str());
      if (!Live && !Options.Quiet && !Options.Json) {
        // One line per step, and at every tenth of the run.
        const int tenth = static_cast<int>(w.Percent / 10);
        if (tenth != w.LastTenth || w.Phase != w.LastPhase)
          Put(w.Port + ": " + w.Phase + "  " + std::to_string(static_cast<int>(w.Percent)) + "%  " +
              GroupedNumber(w.BytesDone) + " of " + GroupedNumber(w.BytesTotal) + " bytes\n");
        w.LastTenth = tenth;
        w.LastPhase = w.Phase;
      }
    } else if (event == "done") {
      w.GotDone = true;
      w.DoneBytes = std::atoll(f["bytes"].c_str());
      w.DoneSeconds = std::atof(f["seconds"].c_str());
      w.Phase = f["ok"] == "true" ? "done" : "ended";
      w.Incomplete = f["incomplete"] == "true";
    }
    Redraw(false);
  }

  // A line the worker wrote on stderr (errors, its closing line, -v lines).
  void ErrorLine(const TWorker& w, const std::string& line) {
    ClearBlock();
    Put(w.Port + ": " + line + "\n");
    Redraw(true);
  }

  void Redraw(bool force) {
    if (!Live) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - LastDraw < RedrawInterval) return;
    LastDraw = now;
    ClearBlock();
    // One row per port, none wider than the terminal: the block is redrawn
    // by moving up one row per port.
    const int columns = TerminalColumns(stderr);
    std::string block;
    for (const TWorker& w : Workers) block += "\033[K" + LiveLine(w, columns) + "\n";
    Put(block);
    BlockLines = static_cast<int>(Workers.size());
  }

  void Finish() {
    if (Live) {
      Redraw(true);
      BlockLines = 0;
    }
  }

 private:
  size_t PortWidth() const {
    size_t width = 4;
    for (const TWorker& w : Workers) width = std::max(width, w.Port.size());
    return width;
  }

  std::string LiveLine(const TWorker& w, int columns) const {
    std::string port = w.Port;
    port.resize(PortWidth(), ' ');
    if (w.Exited) return FitToColumns(port + "  " + OutcomeText(w.ExitCode), columns);
    const std::string percent = std::to_string(static_cast<int>(w.Percent)) + "%";
    const std::string counts = GroupedNumber(w.BytesDone) + " of " + GroupedNumber(w.BytesTotal) + " bytes";
    const std::string left = ClockText(w.Left) + " left";
    // The whole line where it fits, then shorter ones.
    const std::string candidates[] = {
        port + "  " + w.Phase + "  " + Bar(w.Percent, 20) + " " + percent + "  " + counts + "  " +
            GroupedNumber(std::lround(w.Rate)) + " bytes/s  " + ClockText(w.Elapsed) + " elapsed  " + left,
        port + "  " + w.Phase + "  " + Bar(w.Percent, 10) + " " + percent + "  " + counts + "  " + left,
        port + "  " + w.Phase + "  " + percent + "  " + counts + "  " + left,
    };
    for (const std::string& text : candidates)
      if (static_cast<int>(text.size()) < columns) return text;
    return FitToColumns(candidates[std::size(candidates) - 1], columns);
  }

  static std::string Bar(double percent, int width) {
    const int filled = std::clamp(static_cast<int>(percent * width / 100), 0, width);
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(width - filled), '.') +
           "]";
  }

  void ClearBlock() {
    if (!Live || BlockLines == 0) return;
    Put("\033[" + std::to_string(BlockLines) + "A\r\033[J");
    BlockLines = 0;
  }

  static void Put(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
  }

  std::vector<TWorker>& Workers;
  const TDeviceOptions& Options;
  bool Live;
  int BlockLines = 0;
  std::chrono::steady_clock::time_point LastDraw{};
};

// Complete lines out of a buffer that a read appended to.
std::vector<std::string> TakeLines(std::string& buffer, bool all) {
  std::vector<std::string> lines;
  size_t at;
  while ((at = buffer.find('\n')) != std::string::npos) {
    lines.push_back(buffer.substr(0, at));
    buffer.erase(0, at + 1);
  }
  if (all && !buffer.empty()) {
    lines.push_back(buffer);
    buffer.clear();
  }
  return lines;
}

int WorkerExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return ExitFailed;
}

}  // namespace
#endif

#ifdef _WIN32
int RunOnSeveralPorts(const TCommandArgs& args, const TDeviceOptions&) {
  return args.Refuse(ExitUsage, "several ports at once are not available on Windows; start one qmss " + args.Name +
                                    " per port");
}

FILE* WorkerTableStream() { return nullptr; }
#else
FILE* WorkerTableStream() {
  static FILE* const stream = fcntl(TableFd, F_GETFD) != -1 ? fdopen(TableFd, "w") : nullptr;
  return stream;
}

int RunOnSeveralPorts(const TCommandArgs& args, const TDeviceOptions& options) {
  const std::string self = SelfProgram();
  if (self.empty()) {
    std::fprintf(stderr, "%scannot find this program's own file to start a process per port\n", args.Prefix().c_str());
    return ExitUsage;
  }
  // What each worker is given: the command and its words, its port, and
  // every option of the command line but the ports, --json, -q and --log.
  std::vector<std::string> workerArgs;
  for (size_t at = 0, space; at <= args.Name.size(); at = space + 1) {
    space = args.Name.find(' ', at);
    if (space == std::string::npos) space = args.Name.size();
    workerArgs.push_back(args.Name.substr(at, space - at));
  }
  const std::vector<std::string>& words = args.Parsed.Positional();
  workerArgs.insert(workerArgs.end(), words.begin(), words.end());
  const std::vector<std::string> passedOn =
      args.Parsed.OptionWords({"--port", "--json", "--quiet", "--log", "--worker", "--help"});
  std::string subject;
  for (const std::string& word : words) subject += word + " ";

  // SIGINT and SIGTERM are blocked in this process; taken from a signalfd and
  // passed on to every worker, which stops its run as Ctrl-C stops one.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

  std::vector<TWorker> workers(options.Lines.size());
  for (size_t i = 0; i < workers.size(); ++i) {
    TWorker& w = workers[i];
    w.Port = options.Lines[i].PortText;
    w.LogFile = PortLogFileName(w.Port);
    std::vector<std::string> argv = workerArgs;
    for (const std::string& word :
         {std::string("-p"), w.Port, std::string("--json"), std::string("--worker"), std::string("--log"), w.LogFile})
      argv.push_back(word);
    argv.insert(argv.end(), passedOn.begin(), passedOn.end());
    std::string error;
    if (!Spawn(self, argv, w, error)) {
      std::fprintf(stderr, "%s%s: could not start a process for the port: %s\n", args.Prefix().c_str(), w.Port.c_str(),
                   error.c_str());
      w.Exited = true;
      w.ExitCode = ExitUsage;
    }
  }
  if (!options.Quiet && !options.Json) {
    std::fprintf(stderr, "%s%son %zu ports at once:", args.Prefix().c_str(), subject.c_str(), workers.size());
    for (const TWorker& w : workers) std::fprintf(stderr, " %s (log %s)", w.Port.c_str(), w.LogFile.c_str());
    std::fprintf(stderr, "\n");
  }

  TParallelRun run(workers, options);
  int forwarded = 0;
  for (;;) {
    std::vector<pollfd> fds;
    struct TOwner {
      TWorker* Worker;
      int* Fd;
    };
    std::vector<TOwner> owners;
    for (TWorker& w : workers)
      for (int* fd : {&w.OutFd, &w.ErrFd, &w.TableOutFd})
        if (*fd >= 0) {
          fds.push_back({*fd, POLLIN, 0});
          owners.push_back({&w, fd});
        }
    if (fds.empty()) break;  // every worker has closed its output
    if (signalFd >= 0) fds.push_back({signalFd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
    for (size_t k = 0; k < owners.size(); ++k) {
      if (fds[k].revents == 0) continue;
      TWorker* w = owners[k].Worker;
      int& fd = *owners[k].Fd;
      char chunk[4096];
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      const bool closed = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
      if (&fd == &w->TableOutFd) {
        if (n > 0) w->Table.append(chunk, static_cast<size_t>(n));
      } else {
        const bool isOut = &fd == &w->OutFd;
        std::string& buffer = isOut ? w->OutBuffer : w->ErrBuffer;
        if (n > 0) buffer.append(chunk, static_cast<size_t>(n));
        for (const std::string& line : TakeLines(buffer, closed)) {
          if (isOut)
            run.Event(*w, line);
          else
            run.ErrorLine(*w, line);
        }
      }
      if (closed) {
        ::close(fd);
        fd = -1;
      }
    }
    if (signalFd >= 0 && fds.back().revents != 0) {
      signalfd_siginfo info{};
      while (::read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (forwarded == 0) forwarded = static_cast<int>(info.ssi_signo);
        for (TWorker& w : workers)
          if (w.Pid > 0 && !w.Exited) ::kill(w.Pid, static_cast<int>(info.ssi_signo));
      }
    }
    run.Redraw(false);
  }
  for (TWorker& w : workers) {
    if (w.Pid <= 0) continue;
    int status = 0;
    while (::waitpid(w.Pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.Exited = true;
    w.ExitCode = WorkerExitCode(status);
  }
  if (signalFd >= 0) ::close(signalFd);
  run.Finish();
  // A worker that ended without its done event (it could not be started, or
  // it crashed) still gets one, so that every port has its done line.
  if (options.Json)
    for (const TWorker& w : workers)
      if (!w.GotDone)
        TJsonLine().Text("port", w.Port).Text("event", "done").Bool("ok", false).Integer("exit_code", w.ExitCode)
            .Text("outcome", VerdictWord(VerdictOfExit(w.ExitCode, TRunVerdict::Done))).Integer("bytes", 0)
            .Number("seconds", 0, 1)
            .Text("error", "the process for the port ended without a result (exit " + std::to_string(w.ExitCode) + ")")
            .Print();

  // Each port's table on stdout, under its port (--json: the events carry
  // the same).
  if (!options.Json) {
    bool first = true;
    for (const TWorker& w : workers) {
      if (w.Table.empty()) continue;
      std::printf("%s%s:\n", first ? "" : "\n", w.Port.c_str());
      first = false;
      std::string table = w.Table;
      if (table.back() != '\n') table += '\n';
      for (const std::string& line : TakeLines(table, true)) std::printf("  %s\n", line.c_str());
    }
    std::fflush(stdout);
  }

  int code = ExitDone;
  for (const TWorker& w : workers) code = std::max(code, w.ExitCode);

  // The table: on stderr with the other human lines, as a summary event with --json.
  size_t width = 4;
  for (const TWorker& w : workers) width = std::max(width, w.Port.size());
  std::fprintf(stderr, "%-*s  %-30s  %10s  %8s  %s\n", static_cast<int>(width), "port", "outcome", "bytes", "seconds",
               "log");
  std::string rows = "[";
  for (const TWorker& w : workers) {
    std::fprintf(stderr, "%-*s  %-30s  %10s  %8.1f  %s\n", static_cast<int>(width), w.Port.c_str(),
                 OutcomeText(w.ExitCode).c_str(), GroupedNumber(w.DoneBytes).c_str(), w.DoneSeconds,
                 w.LogFile.c_str());
    rows += std::string(rows.size() > 1 ? "," : "") +
            TJsonLine().Text("port", w.Port).Bool("ok", w.ExitCode == ExitDone).Integer("exit_code", w.ExitCode)
                .Integer("bytes", w.DoneBytes).Number("seconds", w.DoneSeconds, 1).Text("log", w.LogFile).Get();
  }
  // The last words: which devices were left with part of their firmware.
  for (const TWorker& w : workers)
    if (w.Incomplete) std::fprintf(stderr, "%s%s\n", args.Prefix().c_str(), IncompleteFirmwareText(w.Port).c_str());
  std::fflush(stderr);
  if (options.Json)
    TJsonLine("summary").Bool("ok", code == ExitDone).Integer("exit_code", code).Raw("ports", rows + "]").Print();
  return code;
}
#endif
