#include "cli/Commandargs.h"

#include <cstdio>

#include "cli/Commandtable.h"
#include "cli/Exitcodes.h"
#include "core/Jsonline.h"

int TCommandArgs::Refuse(int code, const std::string& message, bool withUsage) const {
  std::fprintf(stderr, "%s%s\n%s", Prefix().c_str(), message.c_str(),
               withUsage && Command ? CommandHelp(*Command).c_str() : "");
  if (Command && Command->TalksToDevice) PrintEarlyDone(Json, Ports, code, message);
  return code;
}

bool JsonAsked(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") break;
    if (word == "--json") return true;
  }
  return false;
}

std::vector<std::string> PortsAsked(const std::vector<std::string>& words) {
  std::vector<std::string> ports;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    if ((word == "-p" || word == "--port") && i + 1 < words.size()) ports.push_back(words[++i]);
    if (word.rfind("--port=", 0) == 0) ports.push_back(word.substr(7));
  }
  return ports;
}

void PrintEarlyDone(bool json, const std::vector<std::string>& ports, int code, const std::string& why) {
  if (!json) return;
  auto done = [&](const std::string* port) {
    TJsonLine line;
    if (port) line.Text("port", *port);
    line.Text("event", "done").Bool("ok", false).Integer("exit_code", code)
        .Text("outcome", VerdictWord(VerdictOfExit(code, TRunVerdict::Done))).Integer("bytes", 0)
        .Number("seconds", 0, 1).Text("error", why);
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
