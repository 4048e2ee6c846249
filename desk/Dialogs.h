// Every message box, file dialog and beep of the desktop app goes through
// this seam: the host installs its toolkit's dialogs at start, and the tests
// answer them with scripted replies.
#pragma once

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

class TDialogs {
 public:
  virtual ~TDialogs() = default;
  // Returns the button pressed (one of the given ones). The default button
  // (what Enter presses) is defaultButton when given, else the first of the
  // set in the order OK, Yes, No, Cancel.
  virtual TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                                int buttons, TMsgButton defaultButton = mbNone) = 0;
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
