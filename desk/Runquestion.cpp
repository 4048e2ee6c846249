#include "desk/Runquestion.h"

#include "desk/Dialogs.h"

int TRunQuestion::Ask(const char* text, const char* caption, int icon, int buttons, int defaultButton,
                      bool& ended) {
  TBoxCloser closer;
  // A question over another one (never two about the same run, but the
  // outer one stays closable once this one is down).
  TBoxCloser* const outer = Shown;
  Shown = &closer;
  const TMsgButton answer = Dialogs().MessageBox(text, caption, static_cast<TMsgIcon>(icon), buttons,
                                                 static_cast<TMsgButton>(defaultButton), &closer);
  Shown = outer;
  // A Yes given in the moment the run ended counts as the run having ended.
  ended = closer.Closed() || !TransferRuns();
  return answer;
}

TAbortAnswer TRunQuestion::AskAbortDownload() {
  bool ended = false;
  const int answer =
      Ask("Abort download?", "Abort", static_cast<int>(TMsgIcon::None), mbYes | mbNo, mbNone, ended);
  if (ended) return TAbortAnswer::RunEnded;
  return answer == mbYes ? TAbortAnswer::Yes : TAbortAnswer::No;
}

bool TRunQuestion::AskCloseWhileDownloading(bool& ended) {
  const int answer =
      Ask("A download is running: closing now leaves the device with an incomplete firmware. Close anyway?", "Close",
          static_cast<int>(TMsgIcon::Warning), mbYes | mbNo, mbNo, ended);
  return !ended && answer == mbYes;
}

void TRunQuestion::TransferMayHaveEnded() {
  if (Shown && !TransferRuns()) Shown->Close(mbNo);
}
