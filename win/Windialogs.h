// The system's message boxes and file dialogs behind the dialogs seam
// (desk/Dialogs.h): MessageBoxA with the caller's text, caption, icon and
// buttons; GetOpenFileNameA and GetSaveFileNameA with its filter texts.
// WinMain installs them (SetHostDialogs); the tests script the seam instead.
#pragma once

#include <windows.h>
// The seam's MessageBox is a method, not the system's macro for MessageBoxA.
#undef MessageBox

#include <string>

#include "desk/Dialogs.h"

// The system dialog's filter: "description|pattern|..." as pairs of
// NUL-ended strings, ended by one more NUL.
std::string WinFilter(const std::string& filter);
// The MessageBoxA style for an icon, a button set and a default button
// (the first of the set when none of it is given).
UINT MessageBoxStyle(TMsgIcon icon, int buttons, TMsgButton defaultButton);
// The answer for what MessageBoxA returned.
TMsgButton MessageBoxAnswer(int result, int buttons);
// The message box of this thread that is up with caption and takes input
// (not one under a box shown over it); null when there is none.
HWND ShownMessageBox(const std::string& caption);

class TWinDialogs : public TDialogs {
 public:
  TMsgButton MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon, int buttons,
                        TMsgButton defaultButton = mbNone, TBoxCloser* closer = nullptr) override;
  bool OpenFile(const TFileDialogRequest& request, std::string& fileName) override;
  bool SaveFile(const TFileDialogRequest& request, std::string& fileName) override;
  void Beep() override;

 private:
  bool RunFileDialog(const TFileDialogRequest& request, std::string& fileName, bool save);
  std::string LastOpenFolder;  // where an open dialog without an initial folder starts
};
