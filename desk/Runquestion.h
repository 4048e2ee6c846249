// The questions asked about a running transfer: "Abort download?" before
// anything ends it, and the close question while a firmware download runs.
// Each is taken back when the transfer ends by itself while it is up: what
// it asks about has gone, and a Yes to it must not act on what follows (the
// next run, or a window closed without the question an idle one gets).
#pragma once

#include <functional>

// Not desk/Dialogs.h: the main window's header includes this one, and a
// widget side that includes the system's headers first would rename the
// seam's MessageBox.
class TBoxCloser;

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
  // Asks with a box TransferMayHaveEnded closes; ended as above. Returns
  // the button pressed (desk/Dialogs.h).
  int Ask(const char* text, const char* caption, int icon, int buttons, int defaultButton, bool& ended);

  std::function<bool()> TransferRuns;
  TBoxCloser* Shown = nullptr;  // the question up, while it is
};
