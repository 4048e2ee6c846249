#include "desk/Runquestion.h"

TMsgButton TRunQuestion::Ask(const std::string& text, const std::string& caption, TMsgIcon icon, int buttons,
                             TMsgButton defaultButton, bool& ended) {
  TBoxCloser closer;
  // A question over another one (never two about the same run, but the
  // outer one stays closable once this one is down).
  TBoxCloser* const outer = Shown;
  Shown = &closer;
  const TMsgButton answer = Dialogs().MessageBox(text, caption, icon, buttons, defaultButton, &closer);
  Shown = outer;
  // A Yes given in the moment the run ended counts as the run having ended.
  ended = closer.Closed() || !TransferRuns();
  return answer;
}

TAbortAnswer TRunQuestion::AskAbortDownload() {
  bool ended = false;
  const TMsgButton answer = Ask("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo, mbNone, ended);
  if (ended) return TAbortAnswer::RunEnded;
  return answer == mbYes ? TAbortAnswer::Yes : TAbortAnswer::No;
}

bool TRunQuestion::AskCloseWhileDownloading(bool& ended) {
  const TMsgButton answer = Ask(
      "A download is running: closing now leaves the device with an incomplete firmware. Close anyway?", "Close",
      TMsgIcon::Warning, mbYes | mbNo, mbNo, ended);
  return !ended && answer == mbYes;
}

void TRunQuestion::TransferMayHaveEnded() {
  if (Shown && !TransferRuns()) Shown->Close(mbNo);
}
