// qmss params send FILE: the parameter download, each parameter read,
// written and read back, with the table the log gets; every value read back
// is compared with the whole file value.
#include <algorithm>
#include <cstdio>

#include "cli/Commands.h"
#include "cli/Devicerun.h"
#include "cli/Parallelrun.h"
#include "comm/Channelcodes.h"
#include "core/Modelswdl.h"
#include "core/Operations.h"
#include "core/Parameterindex.h"
#include "core/Runoutcome.h"
#include "core/Textfile.h"
#include "core/Useraction.h"

namespace {

// Used as the command's DefaultTimeout.
constexpr double DefaultSendTimeoutSeconds = 300;

// One parameter in the order the download sends it: its number and its value as the file gives it.
struct TSendItem {
  int32_t Number;
  std::string FileValue;
};

// The parameters in the order the channel sends them, from the library's
// own reading of the file.
std::vector<TSendItem> SendSequence(const std::string& fileName) {
  // A separate model of its own, loaded for OpParDl, so the sequence is known before any port is
  // opened and does not touch the run's model.
  TModelSwDl reader;
  reader.SetOperation(OpParDl);
  reader.LoadFile(fileName);
  std::vector<TSendItem> items;
  // Starting from -1, each call gets the number returned before it as after; the loop ends when
  // NextParameter returns false.
  int32_t after = -1, number = 0;
  std::string value;
  while (reader.NextParameter(after, number, value)) {
    items.push_back({number, value});
    after = number;
  }
  return items;
}

// One file line the download passes over, kept for the warning printed before sending.
struct TSkippedLine {
  int Line;        // 1-based
  int32_t Number;  // the line's parameter number
  int32_t After;   // the number sent before it
};

// Lines the parameter download passes over because their number is not above
// the one sent before them (it sends in file order, always to a higher
// number), so that a file out of order does not silently lose parameters.
std::vector<TSkippedLine> OutOfOrderLines(const std::vector<std::string>& lines) {
  std::vector<TSkippedLine> skipped;
  // The uses are indexed like the lines, so index i is file line i + 1.
  const std::vector<TParameterLineUse> uses = PlanParameterLines(lines);
  for (size_t i = 0; i < uses.size(); ++i)
    if (uses[i].Use == TParameterLineUse::OutOfOrder)
      skipped.push_back({static_cast<int>(i + 1), uses[i].Number, uses[i].After});
  return skipped;
}

// The number is right-aligned in 3 columns and each value left-aligned in 10; a longer value
// pushes the later columns right instead of being cut.
std::string Row(const std::string& number, const std::string& previous, const std::string& file,
                const std::string& fresh) {
  char text[512];
  std::snprintf(text, sizeof text, "%3s  %-10s  %-10s  %-10s", number.c_str(), previous.c_str(), file.c_str(),
                fresh.c_str());
  return text;
}

std::string Counted(size_t count, const char* plural) { return std::to_string(count) + " " + UnitName(static_cast<int64_t>(count), plural); }

}  // namespace

int RunParamsSendCommand(const TCommandArgs& args) {
  const TCliArgs& parsed = args.Parsed;
  if (parsed.Positional().size() != 1) return args.Refuse(ExitUsage, "give one parameter file", true);
  const std::string fileName = parsed.Positional()[0];
  TDeviceOptions options;
  if (const int code = ReadDeviceOptions(args, options); code >= 0) return code;

  // The file is read before any port is opened: what it would send and what
  // it leaves out are said first.
  std::vector<TSendItem> sequence;
  // Kept after the try block for the closing message and the ignored_lines done field.
  std::vector<int> ignored;
  const std::string prefix = args.Prefix();
  try {
    const std::vector<std::string> lines = ReadTextLines(fileName);
    // The ignored line numbers are 1-based, hence lineNumber - 1 when printing the line's text.
    ignored = IgnoredParameterLines(lines);
    if (options.Verbose)
      for (int lineNumber : ignored)
        std::fprintf(stderr, "%s%s line %d ignored (not a parameter line): %s\n", prefix.c_str(), fileName.c_str(),
                     lineNumber, lines[static_cast<size_t>(lineNumber - 1)].c_str());
    // Every long value is reported, but only --force lets the file be sent with them cut.
    const std::vector<TLongParameterValue> cut = LongParameterValues(lines);
    for (const TLongParameterValue& value : cut)
      std::fprintf(stderr,
                   "%s%s line %d: the value of parameter %d is longer than 7 characters and is cut when sent: %s\n",
                   prefix.c_str(), fileName.c_str(), value.Line, static_cast<int>(value.Number),
                   LongParameterValueText(value).c_str());
    if (!cut.empty() && !parsed.Has("--force")) {
      std::fprintf(stderr, "%snot sent; shorten the values, or give --force to send them cut\n", prefix.c_str());
      // The early end is reported with ExitLoadReport before any port is opened.
      PrintEarlyDone(options.Json, args.Ports, ExitLoadReport, "parameter values longer than 7 characters");
      return ExitLoadReport;
    }
    // Oversized and out-of-order lines are only reported; sending goes on without them.
    for (int lineNumber : OversizedParameterLines(lines))
      std::fprintf(stderr, "%s%s line %d: parameter number above 65535, skipped\n", prefix.c_str(), fileName.c_str(),
                   lineNumber);
    for (const TSkippedLine& skipped : OutOfOrderLines(lines))
      std::fprintf(stderr,
                   "%s%s line %d: parameter %d comes after parameter %d and is skipped "
                   "(parameters are sent in file order, each number above the one before)\n",
                   prefix.c_str(), fileName.c_str(), skipped.Line, static_cast<int>(skipped.Number),
                   static_cast<int>(skipped.After));
    // Read after the warnings, from the library's own reading, so it holds what is really sent.
    sequence = SendSequence(fileName);
  } catch (const TextFileError& e) {
    return args.Refuse(ExitUsage, e.what());
  }
  if (sequence.empty()) return args.Refuse(ExitUsage, fileName + " holds no parameter line to send");
  if (options.SeveralPorts()) return RunOnSeveralPorts(args, options);

  TDeviceCommand c;
  c.Kind = "params";
  c.RunEvents = false;
  c.LogOperation = FindOperation(OpParDl)->Name;
  c.RecordOperation = "params send";
  c.File = fileName;
  c.Operation = OpParDl;
  // The whole run counts as one part of sequence.size() parameters.
  c.PartUnits = {static_cast<int64_t>(sequence.size())};
  c.UnitWord = "parameters";
  c.Bytes = TRunBytes::FileSize;
  c.DefaultTimeout = DefaultSendTimeoutSeconds;
  c.StallLimit = false;
  c.Subject = fileName + " to ";
  // rows gathers the columns across OnStatus calls; printed counts the rows already shown and
  // compared, mismatches the rows whose read-back differs.
  TParameterResults rows;
  size_t printed = 0;
  size_t mismatches = 0;
  c.Prepare = [&](TDeviceRun& run, std::string& why) {
    // A non-negative code from loading ends the run; the header is printed only once the file has
    // loaded, and -1 lets the run go on.
    if (const int code = LoadParameterFile(run, fileName, why); code >= 0) return code;
    if (FILE* table = run.Table()) {
      std::fprintf(table, "No.  Previous    File        New\n");
      std::fflush(table);
    }
    return -1;
  };
  // The rows as the device reads them back, printed as they come.
  c.OnStatus = [&](TDeviceRun& run) {
    TModelSwDl& swdl = run.Host().TheModel().SwDl;
    // exchange(false) clears the flag, so each change is taken once.
    if (!swdl.ParameterTableChanged.exchange(false)) return;
    TParameterResults taken = swdl.TakeParameterResults();
    // The three columns are taken and appended apart and may differ in length; only rows present
    // in all three are printed.
    rows.ParNumbers.insert(rows.ParNumbers.end(), taken.ParNumbers.begin(), taken.ParNumbers.end());
    rows.PreviousValues.insert(rows.PreviousValues.end(), taken.PreviousValues.begin(), taken.PreviousValues.end());
    rows.NewValues.insert(rows.NewValues.end(), taken.NewValues.begin(), taken.NewValues.end());
    // With 5 numbers, 5 previous values and 4 new values, complete is 4, and the fifth row waits
    // for a later status.
    const size_t complete = std::min({rows.ParNumbers.size(), rows.PreviousValues.size(), rows.NewValues.size()});
    if (printed < complete) run.Progress().End();
    FILE* table = run.Table();
    for (; printed < complete; ++printed) {
      // A row beyond the file's sequence is compared with an empty string.
      const std::string file = printed < sequence.size() ? sequence[printed].FileValue : std::string();
      // The whole file value: one the frame cut never reads back as sent.
      const bool matches = rows.NewValues[printed] == file;
      if (run.Json())
        TJsonLine("parameter").Text("number", rows.ParNumbers[printed]).Text("old", rows.PreviousValues[printed])
            .Text("file", file).Text("new", rows.NewValues[printed]).Bool("matches", matches).Print();
      if (table)
        std::fprintf(table, "%s\n",
                     Row(rows.ParNumbers[printed], rows.PreviousValues[printed], file, rows.NewValues[printed]).c_str());
      if (!matches) {
        ++mismatches;
        run.Progress().Error(run.Prefix() + "parameter " + rows.ParNumbers[printed] + " reads back \"" +
                             rows.NewValues[printed] + "\", the file gives \"" + file + "\"");
      }
    }
    if (table) std::fflush(table);
  };
  // Done once the channel has completed the run and every row is in.
  c.ResultsComplete = [&](TDeviceRun&) { return printed >= sequence.size(); };
  // Progress counts the rows printed, not the rows sent.
  c.UnitsSoFar = [&] { return static_cast<int64_t>(printed); };
  // For example " after 12 of 40 parameters".
  c.StopDetail = [&] { return " after " + std::to_string(printed) + " of " + std::to_string(sequence.size()) + " parameters"; };
  c.Conclude = [&](TDeviceRun&) {
    TDeviceVerdict v;
    v.Units = static_cast<int64_t>(printed);
    // Any mismatch turns the run into ExitDiffers. With 2 of 40 read back wrong, the cause says "2
    // of 40 parameters read back another value"; otherwise the verdict keeps its defaults.
    if (mismatches > 0) {
      v.Code = ExitDiffers;
      v.Cause = "the device differs from the file: " + std::to_string(mismatches) + " of " + std::to_string(printed) +
                " parameters read back another value";
    }
    return v;
  };
  c.Closing = [&](TDeviceRun& run, int code) {
    // The summary is printed only for a run that read back every row, whether or not values
    // differ.
    if (code != ExitDone && code != ExitDiffers) return;
    const std::string ignoredText = ignored.empty() ? "" : ", " + Counted(ignored.size(), "lines") + " ignored";
    char seconds[32];
    // One decimal place: 12.34 seconds is printed as "12.3".
    std::snprintf(seconds, sizeof seconds, "%.1f", run.Seconds());
    run.Progress().Error(run.Prefix() + "done, " + Counted(printed, "parameters") + " read back" + ignoredText + " in " +
                         seconds + " s");
  };
  c.DoneFields = [&](TDeviceRun&, TJsonLine& done) {
    done.Integer("parameters", static_cast<int64_t>(printed)).Integer("mismatches", static_cast<int64_t>(mismatches))
        .Integer("ignored_lines", static_cast<int64_t>(ignored.size()));
  };
  // The lambdas above capture locals by reference and are all called inside RunOnDevice.
  return RunOnDevice(args, options, c);
}
