#include "cli/Sharedoptions.h"

#include <cstring>

#include "cli/Cliport.h"

const TCliOption PortOption = {
    "-p,--port", true, true, "PORT",
    "COMn (see qmss ports) or a device path such as " QMSS_DEVICE_PATH_EXAMPLE "; give it\n"
    "again for each further device: the ports run at the same time, each by a\n"
    "process of its own, each port's table under its name, and a table of the\n"
    "outcomes at the end"};
const TCliOption BaudOption = {"--baud", true, false, "N",
                               "line rate (default: the operation's section of the INI, else 1200)"};
const TCliOption ParityOption = {"--parity", true, false, "N|E|O",
                                 "parity (default: the operation's section of the INI, else E)"};
const TCliOption TimeoutOption = {"--timeout", true, false, "S",
                                  "give the run up after S seconds (default: three times the wire time\n"
                                  "of the bytes the run sends and receives, plus 60 s)"};
const TCliOption ConnectTimeoutOption = {"--connect-timeout", true, false, "S",
                                         "give up after S seconds when no byte at all has come from the device\n"
                                         "(default 20)"};
const TCliOption StallTimeoutOption = {"--stall-timeout", true, false, "S",
                                       "give up after S seconds without a byte from the device once it has\n"
                                       "answered (default: six times the longest wait for one answer at the\n"
                                       "line's rate, at least 10 s)"};
const TCliOption IniOption = {"--ini", true, false, "FILE",
                              "the INI file to read (default: the desktop app's); one that cannot be\n"
                              "read is a usage error"};
const TCliOption JsonOption = {"--json", false, false, "",
                               "one JSON object per line on stdout (the schema is in README)"};
const TCliOption QuietOption = {"-q,--quiet", false, false, "", "only errors and the closing lines"};
const TCliOption VerboseOption = {"-v,--verbose", false, false, "", "also the log lines as they are written"};
const TCliOption LogOption = {"--log", true, false, "FILE",
                              "the log file (default LOG.TXT; with several ports LOG-<port>.TXT each);\n"
                              "one that cannot be written is a usage error"};
const TCliOption RecordOption = {"--record", true, false, "FILE.jsonl",
                                 "append one JSON line per port and run: time, station, port, operation,\n"
                                 "file, sha256, outcome, bytes, seconds, cause (see qmss runs)"};
const TCliOption ForceOption = {"--force", false, false, "", "go on even when the file's load report shows problems"};
const TCliOption ProcessorsOption = {"--processors", true, false, "LIST",
                                     "main,display,lccomm,ethernet or a part of it (default: all)"};
const TCliOption WorkerOption = {"--worker", false};
const TCliOption HelpOption = {"-h,--help", false, false, "", "this text"};

std::vector<TCliOption> DeviceOptions() {
  return {PortOption,  BaudOption,    ParityOption, TimeoutOption, IniOption,   JsonOption,
          QuietOption, VerboseOption, LogOption,    RecordOption,  WorkerOption};
}

std::vector<TCliOption> AnswerLimitOptions() { return {ConnectTimeoutOption, StallTimeoutOption}; }

namespace {

constexpr size_t HelpColumn = 23;  // where an option's help starts

// "-p,--port" and "PORT" -> "-p, --port PORT".
std::string Synopsis(const TCliOption& option) {
  std::string names = option.Names;
  for (size_t comma = names.find(','); comma != std::string::npos; comma = names.find(',', comma + 2))
    names.replace(comma, 1, ", ");
  return *option.Value ? names + " " + option.Value : names;
}

}  // namespace

std::string OptionsHelp(const std::vector<TCliOption>& options, const std::vector<TOwnWords>& ownWords) {
  std::string help;
  for (const TCliOption& option : options) {
    const char* words = option.Help;
    for (const TOwnWords& own : ownWords)
      if (LongName(option.Names) == own.first) words = own.second;
    if (!words) continue;
    std::string line = "  " + Synopsis(option);
    if (line.size() + 2 > HelpColumn) {
      help += line + "\n";
      line.clear();
    }
    line.resize(HelpColumn, ' ');
    for (const char* from = words; *from;) {
      const char* end = std::strchr(from, '\n');
      const size_t length = end ? static_cast<size_t>(end - from) : std::strlen(from);
      help += line + std::string(from, length) + "\n";
      line.assign(HelpColumn, ' ');
      from += length + (end ? 1 : 0);
    }
  }
  return help;
}
