#include "cli/Exitcodes.h"

#include <iterator>

namespace {

struct TExitCodeText {
  int Code;
  const char* Help;     // the general words in a help text
  const char* Outcome;  // the table's column (its code is added)
};

const TExitCodeText ExitCodeTexts[] = {
    {ExitDone, "done", "done"},
    {ExitFailed, "the device answered but the run did not finish within the time-out", "not finished"},
    {ExitUsage, "usage error or unreadable input", "usage or file"},
    {ExitLoadReport, "load report problems (give --force to go on)", "load report problems"},
    {ExitPortFailed, "the port could not be opened", "port did not open"},
    {ExitNoAnswer, "no answer from the device, at the start or in the middle of a run", "no answer"},
    {ExitDiffers, "the device differs from the file", "differs from the file"},
    {ExitProtected, "the device refuses to be read (read protection)", "read protection"},
    {ExitInterrupt, "stopped by SIGINT", "stopped by SIGINT"},
    {ExitTerminate, "stopped by SIGTERM", "stopped by SIGTERM"},
};

const TExitCodeText* Find(int code) {
  for (const TExitCodeText& text : ExitCodeTexts)
    if (text.Code == code) return &text;
  return nullptr;
}

constexpr size_t HelpWidth = 100;

}  // namespace

std::vector<TExitUse> AllExitCodes() {
  std::vector<TExitUse> codes;
  for (const TExitCodeText& text : ExitCodeTexts) codes.push_back({text.Code});
  return codes;
}

std::string ExitCodesHelp(const std::vector<TExitUse>& codes) {
  std::string help, line = "Exit:";
  for (size_t i = 0; i < codes.size(); ++i) {
    const TExitCodeText* text = Find(codes[i].Code);
    std::string item = std::to_string(codes[i].Code) + " " +
                       (codes[i].Words ? codes[i].Words : text ? text->Help : "failed");
    item += i + 1 < codes.size() ? "," : "";
    // A long item is broken between its words, but never right after its
    // code.
    size_t from = 0;
    while (from < item.size()) {
      size_t to = item.find(' ', from);
      if (from == 0 && to != std::string::npos) to = item.find(' ', to + 1);
      to = to == std::string::npos ? item.size() : to;
      const std::string word = item.substr(from, to - from);
      if (line.size() + 1 + word.size() > HelpWidth) {
        help += line + "\n";
        line = word;
      } else {
        line += " " + word;
      }
      from = to + 1;
    }
  }
  return help + line + "\n";
}

std::string OutcomeText(int exitCode) {
  if (exitCode == ExitDone) return "done";
  const TExitCodeText* text = Find(exitCode);
  return std::string(text ? text->Outcome : "failed") + " (exit " + std::to_string(exitCode) + ")";
}

TRunVerdict VerdictOfExit(int code, TRunVerdict success) {
  switch (code) {
    case ExitDone: return success;
    case ExitDiffers: return TRunVerdict::Differs;
    case ExitProtected: return TRunVerdict::Refused;
    case ExitInterrupt:
    case ExitTerminate: return TRunVerdict::Stopped;
    default: return TRunVerdict::Failed;
  }
}

bool IsSignalExit(int code) { return code == ExitInterrupt || code == ExitTerminate; }
