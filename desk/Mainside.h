// The main window's widget side: what the main window's logic asks of the
// toolkit. The menu bar built from its rows, the transfer watch timer, the
// views' widget sides built from their forms in the client area, a dialog
// built from its form and run modally, the About box, the closing dialog,
// the window itself.
//
// Events to forward to TFMain besides the menu rows' handlers:
// tmTransferWatchTimer; a left click on the window's own surface (not on a
// view) to FormClick; a close of the window (the title bar's,
// CloseWindow's) to FormCloseQuery, which says whether it may close.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "desk/Form.h"
#include "desk/Menuside.h"
#include "desk/Widgetside.h"

class TMainSide {
 public:
  virtual ~TMainSide() = default;

  // Builds the menu bar from its rows (the first step of FormCreate) and
  // hands back its side, which lives as long as the window.
  virtual TMenuSide& CreateMenus(const std::vector<TMenuRow>& rows) = 0;
  // tmTransferWatch: calls tmTransferWatchTimer every TFMain::TransferWatchMs
  // while it runs.
  virtual void RunTransferWatch(bool run) = 0;

  // The widget side of a view, built from its form, hidden in the client
  // area. Its controls' events go to the form's handlers; it is destroyed
  // with the view.
  virtual std::unique_ptr<TWidgetSide> CreateViewSide(const TForm& form) = 0;
  // Places the view's widget side in the client area, filling it, and shows
  // it; HideView takes it out and hides it (it lives on until its view goes).
  virtual void ShowView(TWidgetSide& view) = 0;
  virtual void HideView(TWidgetSide& view) = 0;

  // The window in its design size, centred on the screen (CentredOnScreen).
  virtual void PlaceWindow(int width, int height) = 0;
  // Builds a dialog from its form, calls created with its widget side, shows
  // it modally and returns once it closed (a button that closes it, after
  // its handler; Escape, after the cancel button's handler).
  virtual void RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) = 0;
  // Help, About, modal, with AboutText(main, toolkit line).
  virtual void ShowAboutBox() = 0;
  // The modeless closing dialog (desk/Commclos.h)
  // while the communication ends for exit; a host without one ignores it.
  virtual void ShowCommClosing() = 0;
  virtual void HideCommClosing() = 0;
  // Asks the window to close, as its title bar does (FormCloseQuery decides).
  virtual void CloseWindow() = 0;
  // Hides the window (it stays, for the closing dialog to finish).
  virtual void HideWindow() = 0;
};
