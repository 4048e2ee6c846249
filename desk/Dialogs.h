// Every message box, file dialog and beep of the desktop app goes through
// this seam: the host installs its toolkit's dialogs at start, and the tests
// answer them with scripted replies.
#pragma once

#include <functional>
#include <string>

enum class TMsgIcon { None, Information, Warning, Error, Question };

// Button sets and the answer given (one bit per button).
enum TMsgButton : int {
  mbNone = 0,
  mbOK = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
};

// What a file dialog is opened with. Filter uses the "description|pattern"
// form ("Intel HEX files (*.hex)|*.HEX"); patterns match without regard to case.
struct TFileDialogRequest {
  std::string Filter;
  std::string InitialDir;  // empty: where the dialog was last used
  std::string DefaultExt;  // without the dot; added when the name has none
  std::string FileName;    // proposed name
};

// A question the logic may take back while it is shown, because what it
// asks about has gone: "Abort download?" over a run that has ended since.
// The logic hands it to MessageBox and calls Close when the cause goes; the
// toolkit attaches the way to close its box for as long as the box is up.
class TBoxCloser {
 public:
  // Closes the box as if answer had been pressed (host thread). Before the
  // box is up it is noted, and MessageBox answers with it at once; after the
  // user answered, it changes nothing.
  void Close(TMsgButton answer);
  // The logic closed the box (or would have, before it was up).
  bool Closed() const { return ClosedWith != mbNone; }
  TMsgButton Answer() const { return ClosedWith; }

  // The toolkit's side: while its box is up, how to close it with an
  // answer; Detach once the box is down.
  void Attach(std::function<void(TMsgButton)> close) { CloseBox = std::move(close); }
  void Detach() {
    CloseBox = nullptr;
    Answered = true;
  }

 private:
  std::function<void(TMsgButton)> CloseBox;
  TMsgButton ClosedWith = mbNone;
  bool Answered = false;
};

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Returns the button pressed (one of the given ones). The default button
  // (what Enter presses) is defaultButton when given, else the first of the
  // set in the order OK, Yes, No, Cancel. With a closer, the box also ends
  // when the logic closes it (TBoxCloser), with the answer the logic gave.
  virtual TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                                int buttons, TMsgButton defaultButton = mbNone, TBoxCloser* closer = nullptr) = 0;
  // False when the user cancelled; otherwise fileName is the full name.
  virtual bool OpenFile(const TFileDialogRequest& request, std::string& fileName) = 0;
  virtual bool SaveFile(const TFileDialogRequest& request, std::string& fileName) = 0;
  // The system's default beep.
  virtual void Beep() = 0;
};

// The dialogs in force: those a test installed, else the host's own.
TDialogs& Dialogs();
// Installs replacement dialogs (not owned); null restores the host's own.
void SetDialogs(TDialogs* dialogs);
// The toolkit's dialogs (not owned), installed by the host at start. Until
// then boxes answer with their cancelling button and file dialogs cancel.
void SetHostDialogs(TDialogs* dialogs);
