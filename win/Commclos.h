// The small modeless dialog "Afslutter" shown while the communication ends
// for exit: a fixed dialog border without title-bar buttons, the label
// CommClosingText "Kommunikationen afsluttes". Made hidden at program start.
#pragma once

#include <windows.h>

#include <memory>

#include "win/Controls.h"
#include "win/Dialogwindow.h"

class TCommClosing {
 public:
  TCommClosing();

  HWND Handle() const { return Dialog.Handle(); }
  void Show() { Dialog.Show(); }
  void Hide() { Dialog.Hide(); }

 private:
  TDialogWindow Dialog;
  TControls Controls;
};
