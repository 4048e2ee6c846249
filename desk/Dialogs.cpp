#include "desk/Dialogs.h"

namespace {

// Until the host installs its toolkit's dialogs nothing is asked: a box is
// answered with its cancelling button, a file dialog cancels.
class TNoDialogs : public TDialogs {
 public:
  TMsgButton MessageBox(const std::string&, const std::string&, TMsgIcon, int buttons, TMsgButton,
                        TBoxCloser*) override {
    if (buttons & mbCancel) return mbCancel;
    if (buttons & mbNo) return mbNo;
    return mbOK;
  }
  bool OpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool SaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  void Beep() override {}
};

TNoDialogs NoDialogs;
TDialogs* Host = nullptr;
TDialogs* Installed = nullptr;

}  // namespace

void TBoxCloser::Close(TMsgButton answer) {
  if (Closed() || Answered) return;
  ClosedWith = answer;
  // Called once: the box may go while its closing runs.
  if (std::function<void(TMsgButton)> close = std::move(CloseBox)) {
    CloseBox = nullptr;
    close(answer);
  }
}

TDialogs& Dialogs() {
  if (Installed) return *Installed;
  if (Host) return *Host;
  return NoDialogs;
}

void SetDialogs(TDialogs* dialogs) { Installed = dialogs; }

void SetHostDialogs(TDialogs* dialogs) { Host = dialogs; }
