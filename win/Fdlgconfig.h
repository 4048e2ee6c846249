// The settings dialog "Configuration" on Win32: client area 862 x 606,
// "MS Sans Serif" 8 pt, fixed dialog border without system buttons; its
// controls at their design places, their events forwarded to the dialog's
// logic (desk/Fdlgconfig.h), which fills them in FormCreate.
#pragma once

#include <windows.h>

#include <memory>

#include "win/Dialogwindow.h"

class TDlgConfig;
class TViewPanel;

class TDlgConfigVCL {
 public:
  static constexpr const char* FontName = "MS Sans Serif";
  static constexpr int FontPoints = 8;

  // Made hidden on owner, with the logic's FormCreate run.
  TDlgConfigVCL(HWND owner, TDlgConfig& dialog);
  ~TDlgConfigVCL();

  HWND Handle() const { return Dialog.Handle(); }
  // Modal until Apply, Cancel or Escape.
  void RunModal() { Dialog.RunModal(); }

 private:
  TDialogWindow Dialog;
  std::unique_ptr<TViewPanel> Panel;
};
