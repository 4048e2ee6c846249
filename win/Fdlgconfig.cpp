#include "win/Fdlgconfig.h"

#include "desk/Fdlgconfig.h"
#include "win/Dpi.h"
#include "win/Viewpanel.h"

namespace {

// The dialog's controls on a panel that fills it: the panel draws what the
// logic says through the seam.
class TDlgConfigPanel : public TViewPanel {
 public:
  TDlgConfigPanel(HWND parent, TDlgConfig& dialog, TDialogWindow& window)
      : TViewPanel(parent, TDlgConfig::ClientWidth, TDlgConfig::ClientHeight) {
    TControls& c = Controls();
    // In the tab order: BOk, BCancel, then the combo boxes.
    c.Button("BOk", "&Apply", 336, 568, 75, 25, [&dialog, &window] {
      dialog.BOkClick();
      window.EndModal();
    });
    c.Button("BCancel", "&Cancel", 488, 568, 75, 25, [&dialog, &window] {
      dialog.BCancelClick();
      window.EndModal();
    });
    c.ComboBox("cbMode", 72, 12, 144, [&dialog](int index) { dialog.cbModeChange(index); });
    c.ComboBox("cbPort", 72, 44, 81, [&dialog](int index) { dialog.cbPortChange(index); });
    c.ComboBox("cbBaudRate", 280, 44, 81, [&dialog](int index) { dialog.cbBaudRateChange(index); });
    c.ComboBox("cbParity", 448, 44, 81, [&dialog](int index) { dialog.cbParityChange(index); });
    c.Label("LMode", "Mode:", 32, 16);
    c.Label("LPort", "Port:", 32, 48);
    c.Label("lBaudrate", "Baudrate:", 224, 48);
    c.Label("lParity", "Parity:", 408, 48);
  }
};

}  // namespace

TDlgConfigVCL::TDlgConfigVCL(HWND owner, TDlgConfig& dialog)
    : Dialog(owner, TDlgConfig::Caption, TDlgConfig::ClientWidth, TDlgConfig::ClientHeight,
             MakePointFont(FontName, FontPoints, WindowDpi(owner)), false) {
  Panel = std::make_unique<TDlgConfigPanel>(Dialog.Handle(), dialog, Dialog);
  RECT client;
  GetClientRect(Dialog.Handle(), &client);
  SetWindowPos(Panel->Handle(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Panel->Handle(), SW_SHOWNA);
  // Escape (and nothing else of the dialog keys) is Cancel.
  Dialog.OnCommand = [this, &dialog](int command) {
    if (command != IDCANCEL) return;
    dialog.BCancelClick();
    Dialog.EndModal();
  };
  dialog.FormCreate(*Panel);
}

TDlgConfigVCL::~TDlgConfigVCL() = default;
