#include "desk/Abortdownload.h"

#include "desk/Dialogs.h"

bool AskAbortDownload() {
  return Dialogs().MessageBox("Abort download?", "Abort", TMsgIcon::None, mbYes | mbNo) == mbYes;
}
