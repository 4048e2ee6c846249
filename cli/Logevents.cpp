#include "cli/Logevents.h"

#include "comm/Commswdl7310log.h"

namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& line, const std::string& suffix) {
  return line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The K7310 channel's failed-reply lines: each is followed by a retry.
bool IsReplyFailure(const std::string& line) {
  using namespace SwDl7310Log;
  for (const TAwaitedReply& reply : {EraseCommand, ErasePage, WriteCommand, WriteAddress, WriteData, ReadCommand,
                                     ReadAddress, ReadLength, VerifyCommand, VerifyAddress, VerifyLength, GoCommand,
                                     GoAddress, RouteCheckCommand, RouteCheckAddress}) {
    std::string timeout = reply.TimeoutText;
    while (!timeout.empty() && (timeout.back() == '\n' || timeout.back() == '\r')) timeout.pop_back();
    if (StartsWith(line, reply.NoAckPrefix) || line == timeout) return true;
  }
  return StartsWith(line, ReadBackCount) || StartsWith(line, VerifyCount);
}

}  // namespace

TLogEvent LogEventOf(const std::string& line) {
  if (IsReplyFailure(line)) return TLogEvent::Retry;
  if (StartsWith(line, "Run ended: ") || EndsWith(line, " is open again")) return TLogEvent::Log;
  return TLogEvent::Failure;
}

const char* LogEventName(TLogEvent event) {
  switch (event) {
    case TLogEvent::Retry: return "retry";
    case TLogEvent::Failure: return "failure";
    case TLogEvent::Log: return "log";
  }
  return "log";
}
