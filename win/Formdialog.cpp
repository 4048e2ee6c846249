#include "win/Formdialog.h"

#include "win/Dpi.h"
#include "win/Viewpanel.h"

namespace {

HFONT FormFont(const TForm& form, HWND owner) {
  const int dpi = WindowDpi(owner);
  return form.FontName.empty() ? MakeMessageFont(dpi) : MakePointFont(form.FontName.c_str(), form.FontPoints, dpi);
}

}  // namespace

TFormDialog::TFormDialog(HWND owner, const TForm& form)
    : Dialog(owner, form.Caption.c_str(), form.Width, form.Height, FormFont(form, owner), false) {
  // The closing buttons end the dialog after their handlers.
  TForm closing = form;
  std::function<void()> cancel = [this] { Dialog.EndModal(); };
  for (TControlRow& row : closing.Controls) {
    if (!row.Has(ClosesDialog)) continue;
    row.Click = [this, click = row.Click] {
      if (click) click();
      Dialog.EndModal();
    };
    if (row.Has(CancelButton)) cancel = row.Click;
  }
  Controls = std::make_unique<TViewPanel>(Dialog.Handle(), closing);
  // Within the work area (at 144 DPI the settings dialog is wider than a
  // 1280-pixel screen), though never so small that a control is cut.
  const TRect needed = ControlsExtent(form, Controls->TextNeed());
  Dialog.Place(needed.Width, needed.Height);
  RECT client;
  GetClientRect(Dialog.Handle(), &client);
  SetWindowPos(Controls->Handle(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(Controls->Handle(), SW_SHOWNA);
  // Escape (and nothing else of the dialog keys) is Cancel.
  Dialog.OnCommand = [cancel](int command) {
    if (command == IDCANCEL) cancel();
  };
}

TFormDialog::~TFormDialog() = default;
