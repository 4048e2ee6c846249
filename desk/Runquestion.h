// The questions asked about a running transfer: "Abort download?" before
// anything ends it, and the close question while a firmware download runs.
// Each is taken back when the transfer ends by itself while it is up: what
// it asks about has gone, and a Yes to it must not act on what follows (the
// next run, or a window closed without the question an idle one gets).
#pragma once

#include <functional>
#include <string>

#include "desk/Dialogs.h"

enum class TAbortAnswer {
  Yes,       // abort the transfer
  No,        // leave it running
  RunEnded,  // it ended while asked: nothing to abort
};

class TRunQuestion {
 public:
  // transferRuns: whether the transfer is still under way.
  explicit TRunQuestion(std::function<bool()> transferRuns) : TransferRuns(std::move(transferRuns)) {}

  // "Abort download?" with caption "Abort", Yes and No.
  TAbortAnswer AskAbortDownload();
  // "A download is running: closing now leaves the device with an
  // incomplete firmware. Close anyway?" with caption "Close", No being the
  // default; true on Yes. ended: it was taken back because the download
  // ended.
  bool AskCloseWhileDownloading(bool& ended);
  // The host loop's watch of the transfer: a question about a transfer that
  // has ended closes (answered No).
  void TransferMayHaveEnded();

 private:
  // Asks, with the box closed by TransferMayHaveEnded; ended as above.
  TMsgButton Ask(const std::string& text, const std::string& caption, TMsgIcon icon, int buttons,
                 TMsgButton defaultButton, bool& ended);

  std::function<bool()> TransferRuns;
  TBoxCloser* Shown = nullptr;  // the question up, while it is
};
