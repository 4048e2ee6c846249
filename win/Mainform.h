// The main window's widget side on Win32: the window "QMScaleService.091116.1.7"
// in its design size, the menu bar built from the logic's rows, the 2-pixel
// top line TopBevel and the client area below it where the views' panels
// go; the timer tmTransferWatch; the closing dialog "Afslutter". It owns the
// main window's logic (desk/Mainform.h), made once the window exists
// (FormCreate) and destroyed before the window goes (FormDestroy).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/Model.h"
#include "desk/Mainside.h"
#include "win/Mainmenu.h"

class TCommClosing;
class TControls;
class TFMain;
class THostLoop;
class TViewPanel;

class TFMainVCL : public TMainSide {
 public:
  // Makes the window (hidden; Show shows it), then the logic. A channel
  // factory, when given, builds every channel (tests).
  explicit TFMainVCL(THostLoop& loop, TChannelFactory channels = {});
  ~TFMainVCL() override;
  TFMainVCL(const TFMainVCL&) = delete;
  TFMainVCL& operator=(const TFMainVCL&) = delete;

  void Show(int showCommand = SW_SHOWNORMAL);
  HWND Handle() const { return Window; }
  HWND ClientArea() const { return Client; }
  TFMain& Logic() const { return *Main; }
  TMainMenu& Menu() const { return *MainMenu; }
  TCommClosing& CommClosing() const { return *Closing; }
  // The message loop's look at a message before it is dispatched: the
  // shortcuts and the keyboard moves between controls (Tab). True when
  // the message was handled here.
  bool PreTranslate(MSG& msg);
  // The window accepted a close (FormCloseQuery): it is hidden and
  // OnClosed runs; by default the message loop ends (PostQuitMessage).
  bool Closed() const { return WindowClosed; }
  std::function<void()> OnClosed = [] { PostQuitMessage(0); };

  // TMainSide.
  TMenuSide& CreateMenus(const std::vector<TMenuRow>& rows) override;
  void RunTransferWatch(bool run) override;
  std::unique_ptr<TWidgetSide> CreateViewSide(const TForm& form) override;
  void ShowView(TWidgetSide& view) override;
  void HideView(TWidgetSide& view) override;
  void PlaceWindow(int width, int height) override;
  void RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) override;
  void ShowAboutBox() override;
  void ShowCommClosing() override;
  void HideCommClosing() override;
  void CloseWindow() override;
  void HideWindow() override;

  // The About box while it is open (null otherwise).
  HWND AboutBox() const { return About; }
  // The dialog run from its form (the settings dialog) while it is open
  // (null otherwise).
  HWND OpenDialog() const { return Dialog; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
  void MenuCommand(int commandId);
  void Close();
  // The client area below the top line, and the view shown in it, fill
  // the window's client area.
  void Arrange();
  // The window moved to a monitor of another DPI: its own controls, the
  // views' panels and the window size follow.
  void Rescale(int dpi, const RECT* suggested);

  HWND Window = nullptr;
  HWND Client = nullptr;
  HWND ShownView = nullptr;
  // The views' panels made here, by window (the logic owns them).
  std::map<HWND, TViewPanel*> Panels;
  HWND About = nullptr;
  HWND Dialog = nullptr;
  HFONT Font = nullptr;
  int Dpi = 96;
  std::unique_ptr<::TControls> Own;  // TopBevel
  std::unique_ptr<TMainMenu> MainMenu;
  std::unique_ptr<TCommClosing> Closing;
  std::unique_ptr<TFMain> Main;
  bool WindowClosed = false;
  bool TransferWatchOn = false;
};
