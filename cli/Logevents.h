// Which --json event a line of the log is: a failed reply that the channel
// retries, a real failure (the port failed, the device is gone), or any
// other line (a run's end, a port open again).
#pragma once

#include <string>

enum class TLogEvent {
  Retry,    // a reply that failed; the channel asks again (or restarts the run)
  Failure,  // what failed: a port error and its cause
  Log,      // neither: the line the log gets when a run ends, a port open again
};

// line: one log line without its line end.
TLogEvent LogEventOf(const std::string& line);
// The event's name in the JSON stream: "retry", "failure", "log".
const char* LogEventName(TLogEvent event);
