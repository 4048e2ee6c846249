// qmss runs FILE.jsonl [-n N]: the last runs of a run record (--record) as a
// table, with how many passed and failed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>

#include "cli/Cliargs.h"
#include "cli/Commands.h"
#include "cli/Figuretext.h"
#include "core/Jsonfields.h"

namespace {

constexpr long long DefaultRuns = 20;

// Every outcome that means the run did what it was for: the same words a run
// that ended with exit 0 is recorded with.
bool Passed(const std::string& outcome) {
  for (TRunVerdict success : {TRunVerdict::Verified, TRunVerdict::Done, TRunVerdict::Equal})
    if (outcome == VerdictWord(success)) return true;
  return false;
}

std::string Cell(const std::map<std::string, std::string>& run, const char* key) {
  auto found = run.find(key);
  return found == run.end() ? std::string() : found->second;
}

}  // namespace

int RunRunsCommand(const TCommandArgs& args) {
  const TCliArgs& parsed = args.Parsed;
  if (parsed.Positional().size() != 1) return args.Refuse(ExitUsage, "give one run record file", true);
  long long count = DefaultRuns;
  if (parsed.Has("-n") && (!ParseInteger(parsed.Value("-n"), count) || count <= 0)) {
    std::fprintf(stderr, "qmss runs: bad -n \"%s\" (a number of runs, 1 or more)\n", parsed.Value("-n").c_str());
    return ExitUsage;
  }
  const std::string& fileName = parsed.Positional()[0];
  std::ifstream file(fileName, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "qmss runs: cannot read %s\n", fileName.c_str());
    return ExitUsage;
  }
  std::deque<std::map<std::string, std::string>> runs;
  long long unreadable = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::map<std::string, std::string> run;
    if (!ReadJsonFields(line, run) || run.count("outcome") == 0) {
      ++unreadable;
      continue;
    }
    runs.push_back(std::move(run));
    if (static_cast<long long>(runs.size()) > count) runs.pop_front();
  }
  if (file.bad()) {
    std::fprintf(stderr, "qmss runs: cannot read %s\n", fileName.c_str());
    return ExitUsage;
  }

  size_t portWidth = 4, operationWidth = 9;
  for (const auto& run : runs) {
    portWidth = std::max(portWidth, Cell(run, "port").size());
    operationWidth = std::max(operationWidth, Cell(run, "operation").size());
  }
  const int pw = static_cast<int>(portWidth), ow = static_cast<int>(operationWidth);
  std::printf("%-25s  %-*s  %-*s  %-8s  %10s  %8s  %s\n", "time", pw, "port", ow, "operation", "outcome", "bytes",
              "seconds", "file / cause");
  int passed = 0;
  for (const auto& run : runs) {
    const std::string outcome = Cell(run, "outcome");
    if (Passed(outcome)) ++passed;
    const std::string cause = Cell(run, "cause");
    std::printf("%-25s  %-*s  %-*s  %-8s  %10s  %8s  %s%s\n", Cell(run, "time").c_str(), pw, Cell(run, "port").c_str(),
                ow, Cell(run, "operation").c_str(), outcome.c_str(),
                GroupedNumber(std::atoll(Cell(run, "bytes").c_str())).c_str(), Cell(run, "seconds").c_str(),
                Cell(run, "file").c_str(), cause.empty() ? "" : ("  (" + cause + ")").c_str());
  }
  const int failed = static_cast<int>(runs.size()) - passed;
  std::printf("%zu run%s: %d passed, %d failed\n", runs.size(), runs.size() == 1 ? "" : "s", passed, failed);
  if (unreadable > 0)
    std::fprintf(stderr, "qmss runs: %lld line%s of %s %s no run record, left out\n", unreadable,
                 unreadable == 1 ? "" : "s", fileName.c_str(), unreadable == 1 ? "is" : "are");
  return ExitDone;
}
