// qmss identify k7310|trx5170l, qmss read k7310, qmss verify k7310: the
// commands that look at a device before anything is changed on it. None of
// them erases or writes: identify asks the boot loaders who they are, read
// backs the flash up into a total HEX file, verify compares the flash with a
// file. Each K7310 run ends with the final reboot, so that the device runs
// again; the TRX5170L is left as a stopped download leaves it.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "cli/Clihost.h"
#include "cli/Commands.h"
#include "cli/Downloadlog.h"
#include "cli/Figuretext.h"
#include "cli/Imageshapes.h"
#include "cli/Inspectrun.h"
#include "core/Jsonline.h"
#include "cli/Lineoptions.h"
#include "cli/Paralleldownload.h"
#include "core/Runrecord.h"
#include "comm/Commident5170.h"
#include "comm/Commread7310.h"
#include "comm/K7310map.h"
#include "comm/Portmap.h"
#include "core/Backupimage.h"
#include "core/Runparts.h"
#include "core/Modelswdl.h"
#include "hex/Hexfile.h"

namespace {

const char* const CommonOptions =
    "  -p, --port PORT      COMn (see qmss ports) or a device path; give it again for each further\n"
    "                       device: all are looked at the same time, each by a process of its own\n"
    "  --baud, --parity     line settings (default: the operation's section of the INI, else 1200 E)\n"
    "  --timeout S          give the run up after S seconds (default: three times the wire time of\n"
    "                       the run's bytes, plus 60 s)\n"
    "  --connect-timeout S  give up when no byte at all has come from the device (default 20)\n"
    "  --stall-timeout S    give up after S seconds without a byte once the device has answered\n"
    "                       (default as for download)\n"
    "  --ini FILE           the INI file to read (default: the desktop app's)\n"
    "  --json               one JSON object per line on stdout (the schema is in README)\n"
    "  -q, --quiet          only errors and the closing lines;  -v, --verbose  also the log lines\n"
    "  --log FILE           the log file (default LOG.TXT)\n"
    "  --record FILE.jsonl  append one JSON line per port and run (see qmss runs)\n"
    "  -h, --help           this text\n"
    "Nothing is erased or written. A K7310 run ends with the final reboot, so that the device runs\n"
    "again; the TRX5170L is left as a stopped download leaves it (at 1200 baud).\n"
    "Exit: 0 done, 1 the device answered but the run did not finish, 2 usage or unreadable file,\n"
    "3 load report problems (verify, without --force), 4 the port could not be opened, 5 no answer\n"
    "from the device, 6 the device differs from the file, 7 the device refuses to be read (read\n"
    "protection), 130 SIGINT, 143 SIGTERM\n";

const char* const IdentifyUsage =
    "Usage: qmss identify k7310|trx5170l -p|--port PORT [-p PORT ...] [--processors LIST] [options]\n"
    "k7310:     for each processor its boot-loader version (Get Version), product id (Get ID) and\n"
    "           the commands its boot loader offers (Get); one that does not answer is named with\n"
    "           the cause. Exit 0 when the main processor answers, 5 when nothing answers\n"
    "trx5170l:  the connect and the boot-loader revision request, at 1200 baud\n"
    "  --processors LIST    main,display,lccomm,ethernet or a part of it (default: all)\n";

const char* const ReadUsage =
    "Usage: qmss read k7310 -p|--port PORT [-p PORT ...] -o|--out FILE.hex [--processors LIST] [options]\n"
    "Reads each processor's flash and writes one total HEX file (the parts at 0x08000000 upward as\n"
    "the total hex file places them; erased space at the end of each part left out) that download\n"
    "takes as it is. The file is written under a temporary name and renamed at the end.\n"
    "  -o, --out FILE       the HEX file; with several ports it must hold {port}, which becomes the\n"
    "                       port's name (backup-{port}.hex)\n"
    "  --processors LIST    main,display,lccomm,ethernet or a part of it (default: all)\n";

const char* const VerifyUsage =
    "Usage: qmss verify k7310 FILE -p|--port PORT [-p PORT ...] [--processors LIST] [--force] [options]\n"
    "Reads the parts of the device that FILE (a total HEX file) holds data for, only the blocks that\n"
    "hold data, and compares them with it: each processor is \"equal\", or the first differing\n"
    "address and the number of differing bytes are given. Exit 0 equal, 6 differs.\n"
    "  --processors LIST    main,display,lccomm,ethernet or a part of it (default: all in FILE)\n"
    "  --force              verify even when the file's load report shows problems\n";

const char* const ProcessorWords[K7310ProcessorCount] = {"main", "display", "lccomm", "ethernet"};

// Bytes both ways of one 256-byte read: command, address, length, their
// acknowledges and the data.
constexpr int64_t ReadOverheadBytes = 2 + 1 + 5 + 1 + 2 + 1;
constexpr int64_t RunSetupBytes = 200;  // connects, Go, the final reboot

int64_t ReadRunBytes(int64_t dataBytes) { return RunSetupBytes + dataBytes + (dataBytes + 255) / 256 * ReadOverheadBytes; }

std::string Hex(int64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<long long>(value));
  return text;
}

struct TInspectArgs {
  TCliArgs Parsed;
  std::string Name;  // "identify", "read", "verify"
  std::string Kind;
  std::vector<std::string> Ports;
  bool Json = false;
};

bool ParseProcessors(const TCliArgs& parsed, bool (&wanted)[K7310ProcessorCount], std::string& error) {
  if (!parsed.Has("--processors")) return true;
  std::fill(std::begin(wanted), std::end(wanted), false);
  std::string list = parsed.Value("--processors") + ",";
  size_t from = 0;
  bool any = false;
  for (size_t comma = list.find(','); comma != std::string::npos; from = comma + 1, comma = list.find(',', from)) {
    const std::string word = list.substr(from, comma - from);
    if (word.empty()) continue;
    const auto* found = std::find_if(std::begin(ProcessorWords), std::end(ProcessorWords),
                                     [&](const char* name) { return word == name; });
    if (found == std::end(ProcessorWords)) {
      error = "unknown processor \"" + word + "\" in --processors (main, display, lccomm, ethernet)";
      return false;
    }
    wanted[found - std::begin(ProcessorWords)] = true;
    any = true;
  }
  if (!any) error = "--processors names no processor (main, display, lccomm, ethernet)";
  return any;
}

// The options every worker process for one port is given.
std::vector<std::string> WorkerOptions(const TCliArgs& parsed) {
  std::vector<std::string> words;
  for (const char* name : {"--baud", "--parity", "--timeout", "--connect-timeout", "--stall-timeout", "--ini",
                           "--record", "--out", "--processors"})
    if (parsed.Has(name)) {
      words.push_back(name);
      words.push_back(parsed.Value(name));
    }
  for (const char* name : {"--force", "--verbose"})
    if (parsed.Has(name)) words.push_back(name);
  return words;
}

// Parses the words; -1 when the command goes on, else the exit code.
int Parse(const std::vector<std::string>& args, const char* usage, TInspectArgs& out) {
  out.Json = std::find(args.begin(), args.end(), "--json") != args.end();
  std::string error;
  if (!out.Parsed.Parse(args,
                        {{"-p,--port", true, true}, {"--baud", true}, {"--parity", true}, {"--timeout", true},
                         {"--ini", true}, {"--connect-timeout", true}, {"--stall-timeout", true}, {"--json", false},
                         {"-q,--quiet", false}, {"-v,--verbose", false}, {"--log", true}, {"--record", true},
                         {"-o,--out", true}, {"--processors", true}, {"--force", false}, {"-h,--help", false}},
                        error)) {
    std::fprintf(stderr, "qmss %s: %s\n%s%s", out.Name.c_str(), error.c_str(), usage, CommonOptions);
    PrintEarlyInspectDone(out.Json, ExitUsage, error);
    return ExitUsage;
  }
  if (out.Parsed.Has("--help")) {
    std::fputs(usage, stdout);
    std::fputs(CommonOptions, stdout);
    return ExitDone;
  }
  out.Json = out.Parsed.Has("--json");
  out.Ports = out.Parsed.Values("--port");
  return -1;
}

int Refuse(const TInspectArgs& a, int code, const std::string& message, const char* usage = nullptr) {
  std::fprintf(stderr, "qmss %s: %s\n%s", a.Name.c_str(), message.c_str(), usage ? usage : "");
  PrintEarlyInspectDone(a.Json, code, message);
  return code;
}

// The checks shared by the commands once the words are parsed: the line
// options of every port, --log and --record. -1 when the command goes on.
int CheckLine(const TInspectArgs& a, TLineOptions& line) {
  std::string error;
  std::set<std::string> devices;
  for (const std::string& port : a.Ports) {
    if (!ReadLineOptions(a.Parsed, 0, line, error, &port)) return Refuse(a, ExitUsage, error);
    if (!devices.insert(ComDevicePath(line.Port)).second)
      return Refuse(a, ExitUsage, "option --port given more than once for the device of \"" + port + "\"");
  }
  if (a.Ports.empty() && !ReadLineOptions(a.Parsed, 0, line, error)) return Refuse(a, ExitUsage, error);
  if (a.Parsed.Has("--quiet") && a.Parsed.Has("--verbose")) return Refuse(a, ExitUsage, "give -q or -v, not both");
  if (a.Ports.size() > 1 && a.Parsed.Has("--log"))
    return Refuse(a, ExitUsage, "--log names the log of one port; with several ports each writes its own LOG-<port>.TXT");
  if (a.Parsed.Has("--record") && !RecordFileWritable(a.Parsed.Value("--record"), error)) return Refuse(a, ExitUsage, error);
  if (a.Parsed.Has("--log") && !LogFileWritable(a.Parsed.Value("--log"), error)) return Refuse(a, ExitUsage, error);
  if (a.Parsed.Has("--stall-timeout")) {
    double seconds = 0;
    if (!ParseSeconds(a.Parsed.Value("--stall-timeout"), seconds))
      return Refuse(a, ExitUsage, "bad stall time-out \"" + a.Parsed.Value("--stall-timeout") + "\" (seconds, greater than 0)");
  }
  return -1;
}

TInspectOptions BaseOptions(const TInspectArgs& a, const TLineOptions& line) {
  TInspectOptions o;
  o.Command = "qmss " + a.Name;
  o.Kind = a.Kind;
  o.Line = line;
  o.Json = a.Json;
  o.Quiet = a.Parsed.Has("--quiet");
  o.Verbose = a.Parsed.Has("--verbose");
  o.LogFile = a.Parsed.Value("--log");
  o.RecordFile = a.Parsed.Value("--record");
  if (a.Parsed.Has("--stall-timeout")) ParseSeconds(a.Parsed.Value("--stall-timeout"), o.StallSeconds);
  o.Operation = a.Kind == "k7310" ? OpSwDlK7310 : OpSwDlTrx5170;
  for (const K7310Processor& processor : K7310Processors) o.PartNames.push_back(processor.Name);
  return o;
}

TDownloadOutput ParallelOutput(const TInspectArgs& a) {
  TDownloadOutput output;
  output.Json = a.Json;
  output.Quiet = a.Parsed.Has("--quiet");
  output.Verbose = a.Parsed.Has("--verbose");
  return output;
}

TChannelFactory K7310Factory(std::shared_ptr<CmK7310Job> job) {
  return [job](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmRead7310>(model, settings, job);
  };
}

std::string SilenceText(const CmK7310Unit& unit) {
  if (unit.Skipped) return "not reached: the main processor did not answer";
  if (unit.Silence == CmSilence::RouteNotHeld) return "not reached: the route did not hold, the main processor answered";
  if (unit.Unsettled)
    return "reads at device address " + Hex(K7310FlashBase + unit.UnsettledOffset, 8) + " did not agree " +
           std::to_string(CmRead7310::ReadsToAgree) + " times: check the line";
  if (unit.Silence == CmSilence::WrongLine)
    return "answers at the wrong rate or parity: check --baud and --parity against the boot loader's";
  return "no answer";
}

// --- identify ---

std::string PrintableOrHex(const std::vector<uint8_t>& bytes) {
  const bool printable =
      std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
  std::string text;
  for (uint8_t b : bytes) {
    if (printable) {
      text += static_cast<char>(b);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", b);
      text += hex;
    }
  }
  return text;
}

int IdentifyTrx5170(const TInspectArgs& a, const TLineOptions& line) {
  auto identity = std::make_shared<CmTrx5170Identity>();
  TInspectOptions o = BaseOptions(a, line);
  o.LogOperation = "Identify - TRX5170L";
  o.RecordOperation = "identify trx5170l";
  o.PartNames.clear();
  o.PartUnits = {1};
  o.UnitWord = "answers";
  o.K7310 = false;
  o.RunBytes = 64;
  o.Factory = [identity](TModel& model, const CmConfig&, PortSettings* settings) -> std::unique_ptr<CmBase> {
    return std::make_unique<CmIdent5170>(model, settings, identity);
  };
  const TInspectResult result = RunInspection(
      o,
      [&] {
        TInspectVerdict v;
        v.Outcome = TRunVerdict::Done;
        v.Units = 1;
        if (!a.Json)
          std::printf("TRX5170L boot loader on %s\n  revision  %s\n", PortDescription(line).c_str(),
                      PrintableOrHex(identity->Revision).c_str());
        std::fflush(stdout);
        return v;
      },
      [&](TJsonLine& done) { done.Text("revision", PrintableOrHex(identity->Revision)); });
  return result.Code;
}

int IdentifyK7310(const TInspectArgs& a, const TLineOptions& line) {
  auto job = std::make_shared<CmK7310Job>();
  job->Task = CmK7310Task::Identify;
  std::string error;
  if (!ParseProcessors(a.Parsed, job->Wanted, error)) return Refuse(a, ExitUsage, error);
  TInspectOptions o = BaseOptions(a, line);
  o.LogOperation = "Identify - K7310";
  o.RecordOperation = "identify k7310";
  o.UnitWord = "processors";
  o.PartUnits.assign(K7310ProcessorCount, 0);
  o.RunBytes = RunSetupBytes * K7310ProcessorCount;
  o.Factory = K7310Factory(job);
  // The table, or one event per processor, before the closing lines.
  auto printResults = [&] {
  if (!a.Json) std::printf("%-24s %-12s %-12s %-10s %s\n", "processor", "boot loader", "Get Version", "product id", "commands (Get)");
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = job->Units[p];
    if (!unit.Wanted) continue;
    std::vector<std::string> codes;
    std::string codeText;
    for (uint8_t c : unit.Commands) {
      codes.push_back(Hex(c, 2));
      codeText += (codeText.empty() ? "" : " ") + Hex(c, 2);
    }
    const bool identified = unit.Identified;
    if (a.Json) {
      TJsonLine event("processor");
      event.Integer("index", p).Text("name", K7310Processors[p].Name).Bool("answers", unit.Answered);
      if (identified) {
        event.Text("boot_loader_version", Hex(unit.BootVersion, 2)).Text("version", Hex(unit.VersionByte, 2))
            .Raw("option_bytes", "[" + std::to_string(unit.OptionBytes[0]) + "," + std::to_string(unit.OptionBytes[1]) + "]")
            .Text("product_id", Hex(unit.ProductId, 4)).Texts("commands", codes).Raw("cause", "null");
      } else {
        event.Raw("boot_loader_version", "null").Raw("product_id", "null").Texts("commands", {})
            .Text("cause", unit.Answered ? "answered its connect but not Get, Get Version and Get ID" : SilenceText(unit));
      }
      event.Print();
    } else if (identified) {
      std::printf("%-24s %-12s %-12s %-10s %s\n", K7310Processors[p].Name, Hex(unit.BootVersion, 2).c_str(),
                  (Hex(unit.VersionByte, 2) + " " + std::to_string(unit.OptionBytes[0]) + "/" +
                   std::to_string(unit.OptionBytes[1]))
                      .c_str(),
                  Hex(unit.ProductId, 4).c_str(), codeText.c_str());
    } else {
      std::printf("%-24s %s\n", K7310Processors[p].Name,
                  unit.Answered ? "answered its connect but not Get, Get Version and Get ID" : SilenceText(unit).c_str());
    }
  }
    std::fflush(stdout);
  };
  int answered = 0;
  const TInspectResult result = RunInspection(o, [&] {
    TInspectVerdict v;
    bool mainAnswers = false;
    int wanted = 0;
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted) continue;
      ++wanted;
      if (unit.Answered) ++answered;
      if (p == 0 && unit.Answered) mainAnswers = true;
    }
    // A device may lack processors: only the main one (or, without it in
    // the run, any one) must answer.
    const bool ok = job->Wanted[0] ? mainAnswers : answered > 0;
    v.Code = ok ? ExitDone : ExitNoAnswer;
    v.Outcome = ok ? TRunVerdict::Done : TRunVerdict::Failed;
    v.Units = answered;
    if (!ok) v.Cause = job->Wanted[0] ? "the main processor did not answer: " + SilenceText(job->Units[0]) :
                                        "no processor answered";
    (void)wanted;
    printResults();
    return v;
  });
  return result.Code;
}

// --- read ---

int ReadK7310(const TInspectArgs& a, const TLineOptions& line) {
  auto job = std::make_shared<CmK7310Job>();
  job->Task = CmK7310Task::Read;
  std::string error;
  if (!ParseProcessors(a.Parsed, job->Wanted, error)) return Refuse(a, ExitUsage, error);
  std::string out = a.Parsed.Value("--out");
  for (size_t at = out.find("{port}"); at != std::string::npos; at = out.find("{port}", at))
    out.replace(at, 6, PortFileName(line.PortText));
  // A file that cannot be written is found out before the device is touched.
  if (FILE* probe = std::fopen((out + ".part").c_str(), "wb")) {
    std::fclose(probe);
    std::remove((out + ".part").c_str());
  } else {
    return Refuse(a, ExitUsage, "cannot write " + out + ": check the folder and its permissions");
  }
  TInspectOptions o = BaseOptions(a, line);
  o.LogOperation = "Read - K7310";
  o.RecordOperation = "read k7310";
  o.File = out;
  int64_t total = 0;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    o.PartUnits.push_back(job->Wanted[p] ? K7310Processors[p].RangeSize : 0);
    total += o.PartUnits.back();
  }
  o.RunBytes = ReadRunBytes(total);
  o.Factory = K7310Factory(job);
  int64_t written = 0;
  const TInspectResult result = RunInspection(o, [&] {
    TInspectVerdict v;
    v.Outcome = TRunVerdict::Done;
    std::vector<uint8_t> parts[K7310ProcessorCount];
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted) continue;
      const std::string name = K7310Processors[p].Name;
      if (unit.Protected) {
        v.Code = ExitProtected;
        v.Outcome = TRunVerdict::Refused;
        v.Cause = "the device refuses to be read (read protection): " + name + " refused Read Memory";
        return v;
      }
      if (!unit.Complete) {
        // The device answered, but not this processor's boot loader, or not the same twice.
        v.Code = unit.Silence == CmSilence::RouteNotHeld || unit.Unsettled ? ExitFailed : ExitNoAnswer;
        v.Outcome = TRunVerdict::Failed;
        v.Cause = name + ": " + SilenceText(unit) + "; nothing written (give --processors without " +
                  ProcessorWords[p] + " to back up the others)";
        return v;
      }
      parts[p] = unit.Flash;
      v.Units += static_cast<int64_t>(UsedFlashLength(unit.Flash));
    }
    std::string problem;
    if (!WriteWholeTextFile(out, BackupHexLines(parts), problem)) {
      v.Code = ExitUsage;
      v.Outcome = TRunVerdict::Failed;
      v.Cause = problem;
      return v;
    }
    written = v.Units;
    return v;
  });
  if (result.Completed && result.Code == ExitDone && !a.Parsed.Has("--quiet") && !a.Json) {
    for (int p = 0; p < K7310ProcessorCount; ++p)
      if (job->Units[p].Wanted)
        std::fprintf(stderr, "qmss read: %-24s %s bytes\n", K7310Processors[p].Name,
                     GroupedNumber(static_cast<int64_t>(UsedFlashLength(job->Units[p].Flash))).c_str());
  }
  if (result.Code == ExitDone)
    std::fprintf(stderr, "qmss read: wrote %s (%s bytes of firmware) in %s\n", out.c_str(),
                 GroupedNumber(written).c_str(), SecondsText(result.Seconds).c_str());
  return result.Code;
}

// --- verify ---

int VerifyK7310(const TInspectArgs& a, const TLineOptions& line, const std::string& fileName) {
  auto job = std::make_shared<CmK7310Job>();
  job->Task = CmK7310Task::Verify;
  std::string error;
  if (!ParseProcessors(a.Parsed, job->Wanted, error)) return Refuse(a, ExitUsage, error);
  std::shared_ptr<HexFile> image;
  {
    TModelSwDl reader;
    reader.SetOperation(OpSwDlK7310);
    try {
      image = reader.PrepareImage(fileName);
    } catch (const HexFileError& e) {
      return Refuse(a, ExitUsage, e.what());
    }
  }
  if (!image->Report().Clean()) {
    std::fputs(LoadReportLines(image->Report(), "qmss verify: " + fileName + ": ").c_str(), stderr);
    if (!a.Parsed.Has("--force")) {
      std::fprintf(stderr, "qmss verify: not verified; check the file, or give --force to verify it as read\n");
      PrintEarlyInspectDone(a.Json, ExitLoadReport, "the load report of " + fileName + " shows problems");
      return ExitLoadReport;
    }
  }
  job->File = image;
  TInspectOptions o = BaseOptions(a, line);
  o.LogOperation = "Verify - K7310";
  o.RecordOperation = "verify k7310";
  o.File = fileName;
  int64_t total = 0;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int32_t used = ProcessorUsedLength(*image, p);
    o.PartUnits.push_back(job->Wanted[p] && used > 0 ? used : 0);
    total += o.PartUnits.back();
  }
  if (total == 0)
    return Refuse(a, ExitUsage, fileName + " holds no data for the processors asked for (0x08000000 to 0x080AFFFF)");
  o.RunBytes = ReadRunBytes(total);
  auto printResults = [&] {
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const CmK7310Unit& unit = job->Units[p];
    if (!unit.Wanted) continue;
    const std::string name = K7310Processors[p].Name;
    std::string verdict = "equal";
    if (unit.Protected)
      verdict = "refuses to be read (read protection)";
    else if (!unit.Complete)
      verdict = SilenceText(unit);
    else if (unit.Differences > 0)
      verdict = "differs at " + Hex(K7310Processors[p].RangeStart + unit.FirstDifference, 8) + " (device address " +
                Hex(K7310FlashBase + unit.FirstDifference, 8) + "), " + GroupedNumber(unit.Differences) +
                (unit.Differences == 1 ? " byte differs" : " bytes differ");
    if (a.Json) {
      TJsonLine event("processor");
      event.Integer("index", p).Text("name", name).Integer("bytes", unit.Length)
          .Bool("equal", unit.Complete && !unit.Protected && unit.Differences == 0);
      if (unit.Complete && unit.Differences > 0)
        event.Text("first_difference", Hex(K7310Processors[p].RangeStart + unit.FirstDifference, 8))
            .Integer("differences", unit.Differences);
      event.Text("verdict", verdict).Print();
    } else {
      std::printf("%-24s %s\n", name.c_str(), verdict.c_str());
    }
  }
    std::fflush(stdout);
  };
  o.Factory = K7310Factory(job);
  const TInspectResult result = RunInspection(o, [&] {
    TInspectVerdict v;
    v.Outcome = TRunVerdict::Equal;
    for (int p = 0; p < K7310ProcessorCount; ++p) {
      const CmK7310Unit& unit = job->Units[p];
      if (!unit.Wanted) continue;
      v.Units += unit.Length;
      const std::string name = K7310Processors[p].Name;
      int code = ExitDone;
      if (unit.Protected) {
        code = ExitProtected;
        if (v.Cause.empty() || v.Code < code) v.Cause = "the device refuses to be read (read protection)";
      } else if (!unit.Complete) {
        code = unit.Silence == CmSilence::RouteNotHeld || unit.Unsettled ? ExitFailed : ExitNoAnswer;
        if (v.Code < code || v.Cause.empty()) v.Cause = name + ": " + SilenceText(unit);
      } else if (unit.Differences > 0) {
        code = ExitDiffers;
        if (v.Code < code) v.Cause = "the device differs from the file";
      }
      v.Code = std::max(v.Code, code);
    }
    v.Outcome = v.Code == ExitDone      ? TRunVerdict::Equal
                : v.Code == ExitDiffers ? TRunVerdict::Differs
                : v.Code == ExitProtected ? TRunVerdict::Refused
                                          : TRunVerdict::Failed;
    printResults();
    return v;
  });
  return result.Code;
}

int RunInspectCommand(const std::string& name, const std::vector<std::string>& args, const char* usage) {
  TInspectArgs a;
  a.Name = name;
  if (const int code = Parse(args, usage, a); code >= 0) return code;
  const std::vector<std::string>& words = a.Parsed.Positional();
  const size_t expected = name == "verify" ? 2 : 1;
  if (words.size() != expected)
    return Refuse(a, ExitUsage, name == "verify" ? "give the device kind and one HEX file" : "give the device kind",
                  usage);
  a.Kind = words[0];
  const bool trxAllowed = name == "identify";
  if (a.Kind != "k7310" && !(trxAllowed && a.Kind == "trx5170l"))
    return Refuse(a, ExitUsage, "unknown device \"" + a.Kind + "\" (" + (trxAllowed ? "k7310 or trx5170l" : "k7310") + ")");
  if (a.Kind == "trx5170l" && a.Parsed.Has("--processors"))
    return Refuse(a, ExitUsage, "--processors is for the K7310");
  if (name == "read") {
    if (!a.Parsed.Has("--out")) return Refuse(a, ExitUsage, "give the HEX file to write with -o FILE.hex", usage);
    if (a.Ports.size() > 1 && a.Parsed.Value("--out").find("{port}") == std::string::npos)
      return Refuse(a, ExitUsage, "with several ports -o must hold {port}, e.g. -o backup-{port}.hex");
  }
  bool wanted[K7310ProcessorCount] = {true, true, true, true};
  std::string error;
  if (!ParseProcessors(a.Parsed, wanted, error)) return Refuse(a, ExitUsage, error);
  TLineOptions line;
  if (const int code = CheckLine(a, line); code >= 0) return code;
  if (a.Ports.size() > 1) {
    std::vector<std::string> workerArgs = {name, a.Kind};
    if (name == "verify") workerArgs.push_back(words[1]);
    return RunParallelDownloads(workerArgs, WorkerOptions(a.Parsed), a.Ports, ParallelOutput(a));
  }
  if (name == "identify") return a.Kind == "k7310" ? IdentifyK7310(a, line) : IdentifyTrx5170(a, line);
  if (name == "read") return ReadK7310(a, line);
  return VerifyK7310(a, line, words[1]);
}

}  // namespace

int RunIdentifyCommand(const std::vector<std::string>& args) { return RunInspectCommand("identify", args, IdentifyUsage); }
int RunReadCommand(const std::vector<std::string>& args) { return RunInspectCommand("read", args, ReadUsage); }
int RunVerifyCommand(const std::vector<std::string>& args) { return RunInspectCommand("verify", args, VerifyUsage); }
