#include "cli/Commandtable.h"

#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Stopsignals.h"

namespace {

const char* const NothingChanged =
    "Nothing is erased or written on the device. A K7310 run ends with the final reboot, so that\n"
    "the device runs again; the TRX5170L is left as a stopped download leaves it (at 1200 baud).\n";

const std::vector<TSubcommand> kSubcommands = {
    {"ports", "list the COM names that map to a device, the adapter behind each and whether it opens",
     "Usage: qmss ports [--json] [--ini FILE]\n"
     "Lists COMn, the device behind it, its /dev/serial/by-id name, the USB adapter (vendor:product,\n"
     "serial number, product, driver), whether it opens now and if not why, an FTDI adapter's latency\n"
     "timer (with what to do when it is above 1 ms), and a ready [PORTS] line that pins the COM\n"
     "number to the by-id name.\n",
     {JsonOption, IniOption},
     false,
     false,
     {{"--json", "one JSON object per port on stdout (the schema is in README)"},
      {"--ini", "the INI file whose [PORTS] section maps COM names to devices"}},
     {{ExitDone, "listed"}, {ExitUsage}},
     RunPortsCommand},
    {"info", "what a HEX file holds (qmss info FILE [--image ...] [--bin OUT])",
     "Usage: qmss info FILE [--image k7310|trx5170l|main|part] [--bin OUT] [--json]\n"
     "What FILE holds once read into an image: records, used length, filled bytes, each K7310\n"
     "part, the TRX5170L checksum and the load report. The whole file is read: a total file's\n"
     "parts each keep their end-of-file record.\n",
     {{"--image", true, false, "SHAPE", "the image the file is read into (default k7310: 704 KiB at 0x08000000)"},
      {"--bin", true, false, "OUT", "write the image from its first cell to its last filled one, empty cells as 0xFF"},
      JsonOption},
     false,
     false,
     {{"--json", "the same as one JSON object on stdout (the schema is in README)"}},
     {{ExitDone, "a clean file with data"},
      {ExitFailed, "the binary could not be written"},
      {ExitUsage, "usage or unreadable file"},
      {ExitLoadReport, "the load report shows problems or the image holds no data"}},
     RunInfoCommand},
    {"combine", "build the total HEX file (qmss combine MAIN DISPLAY LCCOMM ETHERNET -o TOTAL)",
     "Usage: qmss combine MAIN DISPLAY LCCOMM ETHERNET -o|--out TOTAL [--force]\n"
     "  each part linked at 0x08000000; the total places them at 0x08000000, 0x08080000,\n"
     "  0x08090000 and 0x080A0000, each part with its own end-of-file record\n",
     {{"-o,--out", true, false, "TOTAL", "the total HEX file to write"}, ForceOption},
     false,
     false,
     {{"--force", "combine even when a part has records with wrong checksums or malformed fields"}},
     {{ExitDone}, {ExitUsage, "usage, a part that cannot be read or combined, or a total that cannot be written"},
      {ExitLoadReport, "a part has records with wrong checksums or malformed fields (without --force)"}},
     RunCombineCommand},
    {"download", "download firmware (qmss download k7310|trx5170l FILE -p PORT [-p PORT ...])",
     "Usage: qmss download k7310|trx5170l FILE -p|--port PORT [-p PORT ...] [options]\n"
     "Downloads FILE into the device: a K7310 processor by processor, every block read back and\n"
     "every part verified before it is started; a TRX5170L through its framed boot loader.\n",
     {{"--reconnect", true, false, "S",
       "after a port error during the run (a cable pulled), wait up to S seconds\n"
       "for the port to come back, then start the run again from the beginning\n"
       "(default 0: no waiting)"},
      ForceOption},
     true,
     true,
     {{"--force", "download even when the file's load report shows problems"},
      {"--json",
       "one JSON object per line on stdout: events start, part, progress, retry,\n"
       "failure, log, reconnect, done (and summary for several ports); the\n"
       "schema is in README"}},
     {{ExitDone}, {ExitFailed}, {ExitUsage, "usage or unreadable file"}, {ExitLoadReport}, {ExitPortFailed},
      {ExitNoAnswer}, {ExitProtected}, {ExitInterrupt}, {ExitTerminate}},
     RunDownloadCommand},
    {"identify", "who answers on the line (qmss identify k7310|trx5170l -p PORT)",
     "Usage: qmss identify k7310|trx5170l -p|--port PORT [-p PORT ...] [--processors LIST] [options]\n"
     "k7310:     for each processor its boot-loader version (Get Version), product id (Get ID) and\n"
     "           the commands its boot loader offers (Get); one that does not answer is named with\n"
     "           the cause. Exit 0 when the main processor answers, 5 when nothing answers\n"
     "trx5170l:  the connect and the boot-loader revision request, at 1200 baud\n",
     {ProcessorsOption},
     true,
     true,
     {},
     {{ExitDone}, {ExitFailed}, {ExitUsage}, {ExitPortFailed}, {ExitNoAnswer}, {ExitInterrupt}, {ExitTerminate}},
     RunIdentifyCommand},
    {"read", "back the firmware up into a total HEX file (qmss read k7310 -p PORT -o FILE.hex)",
     "Usage: qmss read k7310 -p|--port PORT [-p PORT ...] -o|--out FILE.hex [--processors LIST] [options]\n"
     "Reads each processor's flash and writes one total HEX file (the parts at 0x08000000 upward as\n"
     "the total hex file places them; erased space at the end of each part left out) that download\n"
     "takes as it is. The file is written under a temporary name and renamed at the end; the run\n"
     "does not start without room for the largest file the flash read can give.\n",
     {{"-o,--out", true, false, "FILE.hex",
       "the HEX file; with several ports it must hold {port}, which becomes the\n"
       "port's name (backup-{port}.hex)"},
      ProcessorsOption},
     true,
     true,
     {},
     {{ExitDone},
      {ExitFailed, "the device answered but the run did not finish, or the file could not be written (the "
                   "message says where the data was kept), or every block was read and the file written but "
                   "the device did not restart (switch the scale off and on)"},
      {ExitUsage, "usage error, or -o names a folder, a file that cannot be written or a disk without room"},
      {ExitPortFailed},
      {ExitNoAnswer},
      {ExitProtected},
      {ExitInterrupt},
      {ExitTerminate}},
     RunReadCommand},
    {"verify", "compare the firmware with a file (qmss verify k7310 FILE -p PORT)",
     "Usage: qmss verify k7310 FILE -p|--port PORT [-p PORT ...] [--processors LIST] [--force] [options]\n"
     "Reads the parts of the device that FILE (a total HEX file) holds data for, only the blocks that\n"
     "hold data, and compares them with it: each processor is \"equal\", or the first differing\n"
     "address and the number of differing bytes are given.\n",
     {ProcessorsOption, ForceOption},
     true,
     true,
     {{"--processors", "main,display,lccomm,ethernet or a part of it (default: all in FILE)"},
      {"--force", "verify even when the file's load report shows problems"}},
     {{ExitDone, "equal"},
      {ExitFailed, "the device answered but the run did not finish, or every block was equal but the device did "
                   "not restart (switch the scale off and on)"},
      {ExitUsage}, {ExitLoadReport}, {ExitPortFailed}, {ExitNoAnswer}, {ExitDiffers}, {ExitProtected},
      {ExitInterrupt}, {ExitTerminate}},
     RunVerifyCommand},
    {"params send", "send, receive or compare parameters (qmss params send|diff FILE|receive -p PORT)",
     "Usage: qmss params send FILE -p|--port PORT [-p PORT ...] [--force] [options]\n"
     "Each parameter of FILE (lines \"Par.12: Description :3\" or \"12:3\") is read, written and read\n"
     "back; other lines of FILE are ignored (counted, and listed with -v). A value longer than 7\n"
     "characters is cut when sent: such a file is refused unless --force is given.\n",
     {ForceOption},
     true,
     true,
     {{"--force", "send values longer than 7 characters, cut to 7 (they read back as different)"},
      {"--timeout", "give the run up after S seconds (default 300)"},
      {"--stall-timeout", "give up after S seconds without a byte from the device once it has\n"
                          "answered (default: no limit)"},
      {"--verbose", "also the lines of FILE that are ignored, and the log lines as they\n"
                    "are written"}},
     {{ExitDone, "every parameter read back"}, {ExitFailed}, {ExitUsage, "usage or unreadable file"},
      {ExitLoadReport, "a value longer than 7 characters (without --force)"}, {ExitPortFailed}, {ExitNoAnswer},
      {ExitDiffers, "a value read back is not the file's"}, {ExitInterrupt}, {ExitTerminate}},
     RunParamsSendCommand},
    {"params diff", "",
     "Usage: qmss params diff FILE -p|--port PORT [-p PORT ...] [options]\n"
     "Reads each parameter of FILE that params send would send (nothing is written) and prints a\n"
     "table of number, description, file value and device value, * where they differ.\n",
     {},
     true,
     true,
     {},
     {{ExitDone, "equal"}, {ExitFailed}, {ExitUsage, "usage or unreadable file"}, {ExitPortFailed}, {ExitNoAnswer},
      {ExitDiffers}, {ExitInterrupt}, {ExitTerminate}},
     RunParamsDiffCommand},
    {"params receive", "",
     "Usage: qmss params receive -p|--port PORT [-p PORT ...] [--out FILE] [--idle S] [--test] [options]\n"
     "Prints the lines the device sends; after the first line, stops after --idle seconds of silence\n"
     "or on Ctrl-C, and writes CPSTORE.TXT here and --out (with several ports each port writes\n"
     "CPSTORE-<port>.TXT, and --out must hold {port}). Operation \"Parameters from device to PC -\n"
     "DOWNLOAD\", with --test the \"- TEST\" one.\n",
     {{"--out", true, false, "FILE", "also store the lines in FILE; with several ports it must hold {port}"},
      {"--idle", true, false, "S", "stop after S seconds without a line once lines have come (default 2)"},
      {"--test", false, false, "", "the operation \"Parameters from device to PC - TEST\""}},
     true,
     false,
     {{"--timeout", "give up when no line has come within S seconds (default 60)"}},
     {{ExitDone, "lines stored (also when Ctrl-C stopped the reception)"}, {ExitFailed},
      {ExitUsage}, {ExitPortFailed}, {ExitNoAnswer, "nothing arrived within --timeout"},
      {ExitInterrupt, "stopped by SIGINT before a line came"}, {ExitTerminate}},
     RunParamsReceiveCommand},
    {"runs", "the last runs of a run record, with a pass/fail count (qmss runs FILE.jsonl [-n N])",
     "Usage: qmss runs FILE.jsonl [-n N]\n"
     "  the last N runs of a run record written with --record, one a row, and how many of\n"
     "  them passed (verified, done or equal) and failed (any other outcome)\n",
     {{"-n", true, false, "N", "how many runs (the last ones in the file; default 20)"}},
     false,
     false,
     {},
     {{ExitDone, "shown"}, {ExitUsage, "usage or the file cannot be read"}},
     RunRunsCommand},
    {"sim", "simulate a device on a pseudo-terminal (qmss sim --help)", "", {}, false, false, {}, {}, RunSimCommand,
     true},
    {"sample", "write a small sample firmware set (qmss sample DIR)",
     "Usage: qmss sample DIR [--seed N]\n"
     "Writes into DIR: main.hex display.hex lccomm.hex ethernet.hex (parts at 0x08000000),\n"
     "total.hex (combined: a K7310 image with data for all four processors), trx5170l.hex\n"
     "and params.txt. The same seed always gives the same files.\n",
     {{"--seed", true, false, "N", "the seed of the files' bytes (a whole number)"}},
     false,
     false,
     {},
     {{ExitDone}, {ExitFailed, "the files could not be written"}, {ExitUsage}},
     RunSampleCommand},
};

std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

const TSubcommand* FindRow(const std::string& name) {
  for (const TSubcommand& row : kSubcommands)
    if (name == row.Name) return &row;
  return nullptr;
}

// The rows of a command of several actions ("params": send, diff, receive).
std::vector<const TSubcommand*> Actions(const std::string& command) {
  std::vector<const TSubcommand*> rows;
  for (const TSubcommand& row : kSubcommands)
    if (FirstWord(row.Name) == command && std::string(row.Name) != command) rows.push_back(&row);
  return rows;
}

std::string ActionWords(const std::vector<const TSubcommand*>& rows) {
  std::string words;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string name = rows[i]->Name;
    words += (i == 0 ? "" : i + 1 == rows.size() ? " or " : ", ") + name.substr(name.find(' ') + 1);
  }
  return words;
}

std::string GroupHelp(const std::vector<const TSubcommand*>& rows) {
  std::string help;
  for (const TSubcommand* row : rows) help += (help.empty() ? "" : "\n") + CommandHelp(*row);
  return help;
}

// CLI11 names an option the command does not take; when another action of
// the same command takes it, the message says which.
std::string WithSiblingHint(const TSubcommand& row, const std::string& error) {
  const std::string prefix = "unknown option \"";
  if (error.rfind(prefix, 0) != 0) return error;
  std::string option = error.substr(prefix.size(), error.find('"', prefix.size()) - prefix.size());
  option = option.substr(0, option.find('='));
  std::vector<std::string> takers;
  for (const TSubcommand* sibling : Actions(FirstWord(row.Name)))
    for (const TCliOption& o : OptionsOf(*sibling)) {
      std::string names = std::string(",") + o.Names + ",";
      if (sibling != &row && names.find("," + option + ",") != std::string::npos)
        takers.push_back(std::string("qmss ") + sibling->Name);
    }
  if (takers.empty()) return error;
  std::string text = "option " + option + " is for ";
  for (size_t i = 0; i < takers.size(); ++i) text += (i == 0 ? "" : " and ") + takers[i];
  return text + ", not for qmss " + row.Name;
}

}  // namespace

const std::vector<TSubcommand>& Subcommands() { return kSubcommands; }

std::vector<TCliOption> OptionsOf(const TSubcommand& command) {
  std::vector<TCliOption> options;
  if (command.TalksToDevice) {
    options = DeviceOptions();
    if (command.LimitsAnswers) {
      const std::vector<TCliOption> limits = AnswerLimitOptions();
      // Beside --timeout, as the help lists them.
      const auto timeout = std::find_if(options.begin(), options.end(),
                                        [](const TCliOption& o) { return LongName(o.Names) == "--timeout"; });
      options.insert(timeout + 1, limits.begin(), limits.end());
    }
  }
  // The command's own first, where the help shows them.
  options.insert(options.begin(), command.Options.begin(), command.Options.end());
  options.push_back(HelpOption);
  return options;
}

std::string CommandHelp(const TSubcommand& command) {
  std::string help = command.Usage;
  if (command.TalksToDevice && std::string(command.Name) != "download" && FirstWord(command.Name) != "params")
    help += NothingChanged;
  help += OptionsHelp(OptionsOf(command), command.OwnWords);
  return help + ExitCodesHelp(command.Exits);
}

std::string OverviewHelp() {
  std::string help =
      "Usage: qmss COMMAND [options]   (qmss COMMAND --help for its options)\n"
      "       qmss --version\nCommands:\n";
  std::vector<std::string> listed;
  for (const TSubcommand& row : kSubcommands) {
    const std::string name = FirstWord(row.Name);
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
    listed.push_back(name);
    char line[256];
    std::snprintf(line, sizeof line, "  %-9s %s\n", name.c_str(), row.Summary);
    help += line;
  }
  return help + "Options: -h, --help (also after each command), --version\n" + ExitCodesHelp(AllExitCodes());
}

int RunQmss(const std::vector<std::string>& words) {
  if (words.empty()) {
    std::fputs(OverviewHelp().c_str(), stderr);
    return ExitUsage;
  }
  const std::string& first = words[0];
  if (first == "--help" || first == "-h" || first == "help") {
    std::fputs(OverviewHelp().c_str(), stdout);
    return ExitDone;
  }
  if (first == "--version") {
    std::puts(VersionLine().c_str());
    return ExitDone;
  }
  TCommandArgs args;
  args.Json = JsonAsked(words);
  args.Ports = PortsAsked(words);
  const TSubcommand* row = words.size() > 1 ? FindRow(first + " " + words[1]) : nullptr;
  if (row) {
    args.Words.assign(words.begin() + 2, words.end());
  } else {
    row = FindRow(first);
    args.Words.assign(words.begin() + 1, words.end());
  }
  if (!row) {
    const std::vector<const TSubcommand*> actions = Actions(first);
    if (actions.empty()) {
      std::fprintf(stderr, "qmss: unknown %s \"%s\"\n%s", first.rfind('-', 0) == 0 ? "option" : "command",
                   first.c_str(), OverviewHelp().c_str());
      return ExitUsage;
    }
    if (words.size() == 2 && (words[1] == "--help" || words[1] == "-h")) {
      std::fputs(GroupHelp(actions).c_str(), stdout);
      return ExitDone;
    }
    const std::string message = "say " + ActionWords(actions);
    std::fprintf(stderr, "qmss %s: %s\n%s", first.c_str(), message.c_str(), GroupHelp(actions).c_str());
    PrintEarlyDone(args.Json, args.Ports, ExitUsage, message);
    return ExitUsage;
  }
  args.Command = row;
  args.Name = row->Name;
  if (row->OwnParser) return row->Run(args);
  std::string error;
  if (!args.Parsed.Parse(args.Words, OptionsOf(*row), error))
    return args.Refuse(ExitUsage, WithSiblingHint(*row, error), true);
  if (args.Parsed.Has("--help")) {
    std::fputs(CommandHelp(*row).c_str(), stdout);
    return ExitDone;
  }
  args.Json = args.Parsed.Has("--json");
  args.Ports = args.Parsed.Values("--port");
  // Before any thread exists, so that every thread inherits the mask and the
  // signals reach only the host.
  if (row->TalksToDevice) BlockStopSignals();
  return row->Run(args);
}
