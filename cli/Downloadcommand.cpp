// qmss download k7310|trx5170l FILE --port PORT: a firmware download through
// the operation's channel, as the download view runs it: the file loaded
// through the controller, the run started, its progress shown from the
// channel's run status, until the run has completed, failed, timed out or
// been stopped. With several ports, the file is checked here once and each
// port is handed to a worker process of its own (Paralleldownload).
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "cli/Clihost.h"
#include "cli/Cliport.h"
#include "cli/Commands.h"
#include "cli/Downloadlog.h"
#include "cli/Downloadrun.h"
#include "cli/Imageshapes.h"
#include "core/Imagechecksum.h"
#include "core/Jsonline.h"
#include "cli/Lineoptions.h"
#include "cli/Paralleldownload.h"
#include "core/Runrecord.h"
#include "core/Runlimits.h"
#include "core/Sha256.h"
#include "comm/Channelcodes.h"
#include "comm/K7310map.h"
#include "comm/Portmap.h"
#include "core/Modelswdl.h"
#include "core/Runparts.h"
#include "core/Runsupervisor.h"
#include "core/Useraction.h"

namespace {

const char* const DownloadUsage =
    "Usage: qmss download k7310|trx5170l FILE -p|--port PORT [-p PORT ...] [--baud N] [--parity N|E|O]\n"
    "                     [--timeout S] [--connect-timeout S] [--stall-timeout S] [--reconnect S]\n"
    "                     [--force] [--ini FILE]\n"
    "                     [--json] [-q|-v] [--log FILE] [--record FILE.jsonl]\n"
    "  -p, --port PORT      COMn (see qmss ports) or a device path such as " QMSS_DEVICE_PATH_EXAMPLE ";\n"
    "                       give it again for each further device: all are programmed at the same\n"
    "                       time, each by a process of its own, with a table of the outcomes at the end\n"
    "  --baud, --parity     line settings (default: the operation's section of the INI, else 1200 E)\n"
    "  --timeout S          give the run up after S seconds (default: three times the wire time\n"
    "                       of the bytes the run sends and receives, plus 60 s)\n"
    "  --connect-timeout S  give up after S seconds when no byte at all has come from the device\n"
    "                       (default 20)\n"
    "  --stall-timeout S    give up after S seconds without a byte from the device once it has\n"
    "                       answered (default: six times the longest wait for one answer at the\n"
    "                       line's rate, at least 10 s)\n"
    "  --reconnect S        after a port error during the run (a cable pulled), wait up to S seconds\n"
    "                       for the port to come back, then start the run again from the beginning\n"
    "                       (default 0: no waiting)\n"
    "  --force              download even when the file's load report shows problems\n"
    "  --ini FILE           the INI file to read (default: the desktop app's); one that cannot be\n"
    "                       read is a usage error\n"
    "  --json               one JSON object per line on stdout: events start, part, progress, retry,\n"
    "                       failure, log, reconnect, done (and summary for several ports); the\n"
    "                       schema is in README\n"
    "  -q, --quiet          only errors and the closing line\n"
    "  -v, --verbose        also the log lines as they are written\n"
    "  --log FILE           the log file (default LOG.TXT; with several ports LOG-<port>.TXT each);\n"
    "                       one that cannot be written is a usage error\n"
    "  --record FILE.jsonl  append one JSON line per port and run: time, station, port, operation,\n"
    "                       file, sha256, outcome, bytes, seconds, cause (see qmss runs)\n"
    "  -h, --help           this text\n"
    "Exit: 0 done, 1 the device answered but the run did not finish, 2 usage or unreadable file,\n"
    "3 load report problems, 4 the port could not be opened, 5 no answer from the device, at the\n"
    "start or in the middle of a run, 130 stopped by SIGINT, 143 stopped by SIGTERM\n";

// What the image holds, one line; false when a K7310 image has nothing for
// any processor (the run would end at once without talking to the device).
bool DescribeImage(const HexFile& image, bool k7310, std::string& text) {
  if (!k7310) {
    text = "used length " + std::to_string(image.UsedLength()) + ", " + std::to_string(image.FilledCount()) +
           " bytes with data";
    return true;
  }
  bool any = false;
  for (int p = 0; p < K7310ProcessorCount; ++p) {
    const int32_t used = ProcessorUsedLength(image, p);
    if (used <= 0) continue;
    text += std::string(text.empty() ? "" : ", ") + K7310Processors[p].Name + " " + std::to_string(used) + " bytes";
    any = true;
  }
  return any;
}

// The done events of a run that ended before it started (a usage error, a
// file refused, the port did not open), so that a --json reader always gets
// one done line per port, and with several ports the summary after them.
void PrintEarlyDone(bool json, const std::vector<std::string>& ports, int code, const std::string& why) {
  if (!json) return;
  auto done = [&](const std::string* port) {
    TJsonLine line;
    if (port) line.Text("port", *port);
    line.Text("event", "done").Bool("ok", false).Integer("exit_code", code).Text("outcome", VerdictWord(TRunVerdict::Failed))
        .Integer("bytes", 0).Number("seconds", 0, 1).Text("error", why);
    return line;
  };
  if (ports.size() <= 1) {
    done(nullptr).Print();
    return;
  }
  std::string rows = "[";
  for (const std::string& port : ports) {
    done(&port).Print();
    rows += std::string(rows.size() > 1 ? "," : "") +
            TJsonLine().Text("port", port).Bool("ok", false).Integer("exit_code", code).Integer("bytes", 0)
                .Number("seconds", 0, 1).Text("log", "").Get();
  }
  TJsonLine("summary").Bool("ok", false).Integer("exit_code", code).Raw("ports", rows + "]").Print();
}

// What the words say of --json and the ports, for a usage error found before
// (or while) they were parsed.
void WordsGiven(const std::vector<std::string>& args, bool& json, std::vector<std::string>& ports) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (word == "--json") json = true;
    if ((word == "-p" || word == "--port") && i + 1 < args.size()) ports.push_back(args[++i]);
    if (word.rfind("--port=", 0) == 0) ports.push_back(word.substr(7));
  }
}

// The options a worker process for one port is given: every one of the
// command line but the ports, --json, -q and --log.
std::vector<std::string> WorkerOptions(const TCliArgs& parsed) {
  std::vector<std::string> words;
  for (const char* name :
       {"--baud", "--parity", "--timeout", "--connect-timeout", "--stall-timeout", "--reconnect", "--ini", "--record"})
    if (parsed.Has(name)) {
      words.push_back(name);
      words.push_back(parsed.Value(name));
    }
  for (const char* name : {"--force", "--verbose"})
    if (parsed.Has(name)) words.push_back(name);
  return words;
}

}  // namespace

int RunDownloadCommand(const std::vector<std::string>& args) {
  // Until the words are parsed, what they say of --json and the ports.
  bool json = false;
  std::vector<std::string> ports;
  WordsGiven(args, json, ports);
  // A usage error: its message and the usage, and the done events.
  auto refuse = [&](int code, const std::string& message, bool usage = false) {
    std::fprintf(stderr, "qmss download: %s\n%s", message.c_str(), usage ? DownloadUsage : "");
    PrintEarlyDone(json, ports, code, message);
    return code;
  };
  TCliArgs parsed;
  std::string error;
  if (!parsed.Parse(args,
                    {{"-p,--port", true, true}, {"--baud", true}, {"--parity", true}, {"--timeout", true},
                     {"--ini", true}, {"--connect-timeout", true}, {"--stall-timeout", true}, {"--reconnect", true},
                     {"--force", false}, {"--json", false},
                     {"-q,--quiet", false}, {"-v,--verbose", false}, {"--log", true}, {"--record", true},
                     {"-h,--help", false}},
                    error))
    return refuse(ExitUsage, error, true);
  if (parsed.Has("--help")) {
    std::fputs(DownloadUsage, stdout);
    return ExitDone;
  }
  json = parsed.Has("--json");
  ports = parsed.Values("--port");
  if (parsed.Positional().size() != 2) return refuse(ExitUsage, "give the device kind and one HEX file", true);
  const std::string& kind = parsed.Positional()[0];
  const std::string& fileName = parsed.Positional()[1];
  if (kind != "k7310" && kind != "trx5170l")
    return refuse(ExitUsage, "unknown device \"" + kind + "\" (k7310 or trx5170l)");
  const bool k7310 = kind == "k7310";
  const uint8_t operation = k7310 ? OpSwDlK7310 : OpSwDlTrx5170;
  TDownloadOutput output;
  output.Json = json;
  output.Quiet = parsed.Has("--quiet");
  output.Verbose = parsed.Has("--verbose");
  if (output.Quiet && output.Verbose) return refuse(ExitUsage, "give -q or -v, not both");

  // Every port must name a device, and each device only once.
  TLineOptions line;
  std::set<std::string> devices;
  for (const std::string& port : ports) {
    if (!ReadLineOptions(parsed, 0, line, error, &port)) return refuse(ExitUsage, error);
    if (!devices.insert(ComDevicePath(line.Port)).second)
      return refuse(ExitUsage, "option --port given more than once for the device of \"" + port + "\"");
  }
  if (ports.empty() && !ReadLineOptions(parsed, 0, line, error)) return refuse(ExitUsage, error);
  if (ports.size() > 1 && parsed.Has("--log"))
    return refuse(ExitUsage, "--log names the log of one port; with several ports each writes its own LOG-<port>.TXT");
  double reconnectSeconds = 0;
  if (parsed.Has("--reconnect") && parsed.Value("--reconnect") != "0" &&
      !ParseSeconds(parsed.Value("--reconnect"), reconnectSeconds))
    return refuse(ExitUsage, "bad reconnect time \"" + parsed.Value("--reconnect") + "\" (seconds, 0 or more)");
  // A log or record named by hand that cannot be written is found out before
  // any device is touched, not after the run.
  const std::string recordFile = parsed.Value("--record");
  if (parsed.Has("--record") && !RecordFileWritable(recordFile, error)) return refuse(ExitUsage, error);
  if (parsed.Has("--log") && !LogFileWritable(parsed.Value("--log"), error)) return refuse(ExitUsage, error);

  double stallSeconds = 0;  // 0: from the line's rate, once it is known
  if (parsed.Has("--stall-timeout") && !ParseSeconds(parsed.Value("--stall-timeout"), stallSeconds))
    return refuse(ExitUsage, "bad stall time-out \"" + parsed.Value("--stall-timeout") + "\" (seconds, greater than 0)");

  // The file is read, as the operation reads it, before the port is opened:
  // a file that is no good never touches the device.
  std::shared_ptr<HexFile> image;
  {
    TModelSwDl reader;
    reader.SetOperation(operation);
    try {
      image = reader.PrepareImage(fileName);
    } catch (const HexFileError& e) {
      return refuse(ExitUsage, e.what());
    }
  }
  const HexLoadReport& report = image->Report();
  if (!report.Clean()) {
    std::fputs(LoadReportLines(report, "qmss download: " + fileName + ": ").c_str(), stderr);
    if (!parsed.Has("--force")) {
      std::fprintf(stderr, "qmss download: not downloaded; check the file, or give --force to download it as read\n");
      PrintEarlyDone(json, ports, ExitLoadReport, "the load report of " + fileName + " shows problems");
      return ExitLoadReport;
    }
  }
  std::string contents;
  if (!DescribeImage(*image, k7310, contents))
    return refuse(ExitUsage,
                  fileName + " holds no data for any of the four processors (0x08000000 to 0x080AFFFF)");

  if (ports.size() > 1) {
    std::vector<std::string> workerArgs = {"download", kind, fileName};
    const std::vector<std::string> options = WorkerOptions(parsed);
    return RunParallelDownloads(workerArgs, options, ports, output);
  }

  const std::vector<int64_t> partUnits = DownloadPartUnits(*image, k7310);
  std::vector<std::string> partNames;
  if (k7310)
    for (const K7310Processor& processor : K7310Processors) partNames.push_back(processor.Name);

  // The run record: what went to which device, and how it ended.
  TRunRecord record;
  record.Time = RecordTimeNow();
  record.Station = StationName();
  record.Port = line.PortText;
  record.Operation = "download " + kind;
  record.File = fileName;
  if (!recordFile.empty()) FileSha256(fileName, record.Sha256);
  if (!recordFile.empty()) record.ImageSha256 = ImageChecksum(*image).Sha256;
  auto writeRecord = [&](TRunVerdict outcome, int64_t bytes, double seconds, const std::string& cause) {
    if (recordFile.empty()) return;
    record.Outcome = VerdictWord(outcome);
    record.Bytes = bytes;
    record.Seconds = seconds;
    record.Cause = cause;
    std::string problem;
    if (!AppendRecord(recordFile, record, problem)) std::fprintf(stderr, "qmss download: %s\n", problem.c_str());
  };

  TCliHost host(line.IniPath);
  host.SetLogFiles(parsed.Value("--log", "LOG.TXT"), parsed.Has("--log") ? "" : PortLogFileName(line.PortText));
  TDownloadRun run(host, output, partUnits, partNames);
  host.OnTextChanged = [&run] { run.TextChanged(); };
  host.OnBeforeMessage = [&run] { run.Output().End(); };
  if (output.Verbose || output.Json) host.SetLogTap([&run](const std::string& text) { run.LogLine(text); });
  std::string stopReason;
  auto stop = [&](const std::string& why, int code) {
    if (host.Finished()) return;
    stopReason = why;
    run.Stop(why, code);
  };
  host.OnStop = [&] { stop("stopped", host.StopExitCode()); };
  host.OnNoAnswer = [&] { stop(NoAnswerMessage(line, line.ConnectTimeoutSeconds), ExitNoAnswer); };
  host.OnStall = [&] { stop(run.StallMessage(), ExitNoAnswer); };
  host.OnWatchTick = [&run](bool heard) { run.WatchTick(heard); };
  host.OnTimeout = [&] {
    if (!host.DeviceAnswered())
      stop(NoAnswerMessage(line, line.TimeoutSeconds), ExitNoAnswer);
    else
      stop("no end of the run within " + FormatSeconds(line.TimeoutSeconds) + " s", ExitFailed);
  };

  if (!host.Start(operation, line.Port, line.Baud, line.Parity)) {
    // The error above says why, and what to do about it.
    std::fprintf(stderr, "qmss download: could not use %s\n", PortDescription(line).c_str());
    PrintEarlyDone(json, ports, ExitPortFailed, host.LastError());
    writeRecord(TRunVerdict::Failed, 0, 0, ErrorCause(host.LastError()));
    return ExitPortFailed;
  }
  if (host.LogFileName().empty() && parsed.Has("--log")) {
    // Held by another run since it was checked.
    host.Shutdown();
    return refuse(ExitUsage, "cannot write the log " + parsed.Value("--log") + ": another run holds it");
  }
  if (host.LogFileName().empty())
    run.Output().Error("qmss download: no log file: LOG.TXT and " + PortLogFileName(line.PortText) +
                       " could not be opened (held by another run, or the folder is not writable); the run goes on");
  else if (host.LogFileName() != parsed.Value("--log", "LOG.TXT"))
    run.Output().Error("qmss download: LOG.TXT is held by another run; this run logs to " + host.LogFileName());
  const TModelSwDl& swdl = host.TheModel().SwDl;
  const char parity = swdl.GetParity() ? swdl.GetParity() : '?';
  if (line.TimeoutSeconds <= 0)
    line.TimeoutSeconds = RunTimeoutSeconds(k7310 ? K7310RunBytes(*image) : Trx5170RunBytes(*image),
                                            swdl.GetBaudRate(), parity);
  const double answerWait = AnswerWaitSeconds(k7310, swdl.GetBaudRate(), parity);
  if (stallSeconds <= 0) stallSeconds = StallTimeoutSeconds(answerWait);
  run.SetLateAfter(LateAfterSeconds(answerWait));
  run.Output().Message("qmss download: " + fileName + " (" + contents + ") to " + PortDescription(line) + " at " +
                       std::to_string(swdl.GetBaudRate()) + " baud, parity " + std::string(1, parity) +
                       ", time-out " + FormatSeconds(line.TimeoutSeconds) + " s");
  if (output.Json) {
    TJsonLine start("start");
    start.Text("command", "download").Text("kind", kind).Text("file", fileName).Text("port", line.PortText)
        .Text("device", ComDevicePath(line.Port)).Integer("baud", swdl.GetBaudRate())
        .Text("parity", std::string(1, parity)).Number("timeout_s", line.TimeoutSeconds, 1)
        .Text("log", host.LogFileName());
    int64_t total = 0;
    std::string parts = "[";
    for (size_t p = 0; p < partUnits.size(); ++p) {
      total += partUnits[p];
      if (!k7310 || partUnits[p] <= 0) continue;
      parts += std::string(parts.size() > 1 ? "," : "") +
               TJsonLine().Integer("index", static_cast<int64_t>(p)).Text("name", partNames[p])
                   .Integer("bytes", partUnits[p]).Get();
    }
    start.Integer("bytes", total);
    if (k7310) start.Raw("parts", parts + "]");
    start.Print();
  }

  UASwDlFileLoad load;
  load.FileName = fileName;
  load.Prepared = image;
  host.TheController().Execute(load);
  host.SetTimeout(line.TimeoutSeconds);
  host.WatchForAnswer(line.ConnectTimeoutSeconds, stallSeconds);
  // A run started again after the port came back has its whole time again.
  run.SetReconnect(reconnectSeconds, PortDescription(line), [&host, &line, stallSeconds] {
    host.SetTimeout(line.TimeoutSeconds);
    host.WatchForAnswer(line.ConnectTimeoutSeconds, stallSeconds);
  });
  host.OnPortError = [&run] { return run.PortFailed(); };
  run.Start();

  int code = host.Run();
  run.Output().End();
  const bool portFailed = host.ErrorsShown() > 0 && code != ExitDone;
  const bool answered = host.DeviceAnswered() || run.AnsweredBefore();
  host.Shutdown();
  if (portFailed) {
    run.Output().Error("qmss download: the run failed on " + PortDescription(line) +
                       "; check the cable and that the device is powered");
    code = answered ? ExitFailed : ExitNoAnswer;
    stopReason = ErrorCause(host.LastError());
  }
  run.Finished(code, stopReason, answered);
  writeRecord(run.Outcome(code), run.BytesDone(), run.TotalSeconds(), code == ExitDone ? "" : stopReason);
  return code;
}
