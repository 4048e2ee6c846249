// A dialog built from its form (the settings dialog) on Win32: the form's
// caption, client size and font, a fixed dialog border without system
// buttons, centred on the screen; its controls on a panel that fills it. A
// closing button ends it once its handler ran; Escape runs the cancel
// button's handler and ends it.
#pragma once

#include <windows.h>

#include <memory>

#include "desk/Form.h"
#include "win/Dialogwindow.h"

class TViewPanel;

class TFormDialog {
 public:
  // Made hidden on owner.
  TFormDialog(HWND owner, const TForm& form);
  ~TFormDialog();

  HWND Handle() const { return Dialog.Handle(); }
  // The form's widget side, for the logic to fill before the dialog shows.
  TViewPanel& Panel() const { return *Controls; }
  // Modal until a closing button or Escape.
  void RunModal() { Dialog.RunModal(); }

 private:
  TDialogWindow Dialog;
  std::unique_ptr<TViewPanel> Controls;
};
