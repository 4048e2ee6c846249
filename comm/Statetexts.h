// The state texts that more than one channel shows, and the rules that pick
// between them, so that the download channels read the same.
#pragma once

#include <string>

namespace CmStateText {
inline constexpr const char* NoFileForDownload = "No file opened for download";
inline constexpr const char* ReadyForDownload = "Ready for download";
inline constexpr const char* DownloadDone = "Download done. Ready for new download";
inline constexpr const char* PortError = "Error!";

// A firmware download channel at rest, by the runs it counts as done since it
// was built or last stopped.
inline const char* DownloadReady(int doneCount) { return doneCount > 0 ? DownloadDone : ReadyForDownload; }

// A channel waiting for its port: the fixed text, then why (empty: none yet).
inline std::string PortErrorWith(const std::string& cause) {
  return cause.empty() ? std::string(PortError) : std::string(PortError) + " " + cause;
}
}  // namespace CmStateText
