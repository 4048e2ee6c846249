// The main window's widget side: its own controls (the menu items and the
// timer, by name, through Controls()) and what the main window's logic asks
// of the toolkit besides: the views' widget sides in the client area, the
// settings dialog, the About box, the closing dialog, the window itself.
//
// Controls: the menus MIFile, MIView, mITools, MIHelp (SetVisible shows or
// hides a menu in the menu bar), the items MIFileOpen, MIFileExit,
// MIViewSwDl, MIViewSettings, MITotalHexFile, MIHelpAbout, and the timer
// tmTransferWatch (TFMain::TransferWatchMs, repeating; SetEnabled starts and
// stops it).
//
// Events to forward to TFMain: the menu items' MIFileExitClick,
// MAViewSwDlExecute, ViewSettingsExecute, MITotalHexFileClick,
// MIHelpAboutClick; tmTransferWatchTimer; a left click on the window's own
// surface (not on a view) to FormClick; a close of the window (the title
// bar's, CloseWindow's) to FormCloseQuery, which says whether it may close.
#pragma once

#include <memory>

#include "desk/Widgetside.h"

class TDlgConfig;
class TFrStart;
class TFrSerSwDl;
class TFrToolTotalHex;

class TMainSide {
 public:
  virtual ~TMainSide() = default;

  // The window's own controls.
  virtual TWidgetSide& Controls() = 0;

  // The widget side of a view, made hidden in the client area. It forwards
  // its controls' events to the view given and is destroyed with the view.
  virtual std::unique_ptr<TWidgetSide> CreateViewSide(TFrStart& view) = 0;
  virtual std::unique_ptr<TWidgetSide> CreateViewSide(TFrSerSwDl& view) = 0;
  virtual std::unique_ptr<TWidgetSide> CreateViewSide(TFrToolTotalHex& view) = 0;
  // Places the view's widget side in the client area, filling it, and shows
  // it; HideView takes it out and hides it (it lives on until its view goes).
  virtual void ShowView(TWidgetSide& view) = 0;
  virtual void HideView(TWidgetSide& view) = 0;

  // The window in its design size, centred on the screen (a left or top edge
  // that would be negative stays where the system put it).
  virtual void PlaceWindow(int width, int height) = 0;
  // Runs the settings dialog modally: builds its widget side, calls
  // dialog.FormCreate with it, forwards its events, returns once it closed
  // (BOk and BCancel close it after their handlers, as does Escape).
  virtual void RunSettingsDialog(TDlgConfig& dialog) = 0;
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
