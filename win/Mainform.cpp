/*
 * The main window on Win32: a top-level frame with a thin etched bevel along its top, and a client
 * child below it in which the views' panels are shown. Both window procedures find the object
 * through the user data stored at WM_NCCREATE. The frame's messages run inside Guarded and go to
 * Message, which passes menu commands, the transfer timer, clicks and closing to the logic object
 * TFMain. The constructor makes the windows and the font before TFMain, whose FormCreate builds
 * the menus and views on them. The destructor resets TFMain first, while those windows still
 * exist.
 */
#include "win/Mainform.h"

#include <stdexcept>

#include "desk/Dialogs.h"
#include "desk/Mainform.h"
#include "desk/Windowplace.h"
#include "win/Aboutbox.h"
#include "win/Appicon.h"
#include "win/Commclos.h"
#include "win/Controls.h"
#include "win/Dpi.h"
#include "win/Formdialog.h"
#include "win/Showexception.h"
#include "win/Viewpanel.h"

namespace {

constexpr const char* MainWindowClass = "TFMain";
constexpr const char* ClientAreaClass = "QmssClientArea";
constexpr UINT_PTR TransferWatchTimerId = 1;
constexpr int TopBevelHeight = 2;
// WS_CLIPCHILDREN keeps the frame's painting off the bevel and the client area.
constexpr DWORD MainStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// Only panels made by CreateViewSide can be shown or hidden; any other widget side throws.
HWND PanelOf(TWidgetSide& view) {
  auto* panel = dynamic_cast<TViewPanel*>(&view);
  if (!panel) throw std::logic_error("a view's widget side that is no view panel");
  return panel->Handle();
}

}  // namespace

TFMainVCL::TFMainVCL(THostLoop& loop, TChannelFactory channels) {
  // Both classes share one structure, with only the procedure, icon and name changed for the
  // client area.
  static const bool registered = [] {
    WNDCLASSA c{};
    c.lpfnWndProc = WindowProc;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = MainWindowClass;
    RegisterClassA(&c);
    c.lpfnWndProc = ClientProc;
    c.hIcon = nullptr;
    c.lpszClassName = ClientAreaClass;
    RegisterClassA(&c);
    return true;
  }();
  (void)registered;

  // Passing this lets WindowProc store the object. The window is made at the design size, as the
  // DPI is only known once it exists.
  Window = CreateWindowExA(WS_EX_CONTROLPARENT, MainWindowClass, TFMain::Caption, MainStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, TFMain::DesignWidth, TFMain::DesignHeight, nullptr, nullptr,
                           GetModuleHandleA(nullptr), this);
  if (!Window)
    throw std::runtime_error("the main window could not be made (error " + std::to_string(GetLastError()) + ")");
  Dpi = WindowDpi(Window);
  GiveAppIcon(Window);
  Font = MakeMessageFont(Dpi);
  SendMessageA(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  // Holds the frame's own controls, which are only the bevel, made at the frame's DPI and font.
  Own = std::make_unique<::TControls>(Window, Dpi, Font);
  HWND bevel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 0, 0, Window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  // Only the bevel's width changes later, in Arrange.
  Own->Adopt("TopBevel", bevel, 0, 0, TFMain::DesignWidth, TopBevelHeight);
  Client = CreateWindowExA(WS_EX_CONTROLPARENT, ClientAreaClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                           0, Window, nullptr, GetModuleHandleA(nullptr), this);
  if (!Client)
    throw std::runtime_error("the main window's client area could not be made (error " +
                             std::to_string(GetLastError()) + ")");
  // Sized before TFMain is made, so the first view is shown on a client area of its real size.
  Arrange();
  // FormCreate: the menu bar, the first view, the first channel and thread;
  // then the hidden closing dialog.
  Main = std::make_unique<TFMain>(*this, loop, std::move(channels));
  Closing = std::make_unique<TCommClosing>();
}

TFMainVCL::~TFMainVCL() {
  // Stopped so no further tick is queued for the logic about to be destroyed.
  RunTransferWatch(false);
  // FormDestroy (INI keys, views, model, stop banner) while the windows
  // it draws on still exist.
  Main.reset();
  Closing.reset();
  Own.reset();
  // Cleared before DestroyWindow, so the messages of the destruction go to DefWindowProcA.
  SetWindowLongPtrA(Client, GWLP_USERDATA, 0);
  SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
  DestroyWindow(Window);
  MainMenu.reset();
  // The font is deleted last, after every window that used it is gone.
  if (Font) DeleteObject(Font);
}

void TFMainVCL::Show(int showCommand) {
  ShowWindow(Window, showCommand);
  UpdateWindow(Window);
}

LRESULT CALLBACK TFMainVCL::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TFMainVCL*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Window is null until CreateWindowExA returns, so the messages of the creation, such as its
  // WM_SIZE, never reach Message or Arrange.
  if (!self || !self->Window) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->Message(message, wParam, lParam);
    handled = true;
  });
  // If Message threw, handled stays false and the message counts as handled with 0.
  return handled ? result : 0;
}

LRESULT TFMainVCL::Message(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (lParam == 0) {
        MenuCommand(LOWORD(wParam));
        return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == TransferWatchTimerId && Main) {
        Main->tmTransferWatchTimer();
        return 0;
      }
      break;
    // Not passed to DefWindowProcA, which would destroy the window. Close only hides it, and the
    // destructor destroys it.
    case WM_CLOSE:
      Close();
      return 0;
    case WM_SIZE:
      Arrange();
      return 0;
    case WM_LBUTTONUP:
      if (Main) Main->FormClick();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Font);
    case WM_DPICHANGED:
      // HIWORD(wParam) is the new vertical DPI, and lParam is the suggested window rectangle.
      Rescale(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcA(Window, message, wParam, lParam);
}

LRESULT CALLBACK TFMainVCL::ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TFMainVCL*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(self->Font);
      case WM_SIZE:
        if (self->ShownView)
          SetWindowPos(self->ShownView, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      case WM_LBUTTONUP:
        // The window's own surface: a click beside the view.
        Guarded([&] {
          if (self->Main) self->Main->FormClick();
        });
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void TFMainVCL::MenuCommand(int commandId) {
  if (Main && MainMenu) MainMenu->Run(commandId);
}

void TFMainVCL::Close() {
  if (WindowClosed) return;
  // TFMain may refuse. WindowClosed is set only after it agrees, so a refused close can be asked
  // again.
  if (Main && !Main->FormCloseQuery()) return;
  WindowClosed = true;
  RunTransferWatch(false);
  ShowWindow(Window, SW_HIDE);
  if (OnClosed) OnClosed();
}

void TFMainVCL::Arrange() {
  RECT r;
  GetClientRect(Window, &r);
  // The bevel's width is given in design pixels: 1500 device pixels at 144 DPI become MulDiv(1500,
  // 96, 144) = 1000.
  if (Own) Own->SetBounds("TopBevel", 0, 0, MulDiv(r.right, DesignDpi, Dpi), -1);
  const int top = ScaleToDpi(TopBevelHeight, Dpi);
  if (Client)
    SetWindowPos(Client, nullptr, 0, top, r.right, r.bottom > top ? r.bottom - top : 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFMainVCL::Rescale(int dpi, const RECT* suggested) {
  Dpi = dpi;
  GiveAppIcon(Window);
  HFONT old = Font;
  // The new font is made before anything is rescaled. The old one is deleted only at the end, once
  // no control uses it.
  Font = MakeMessageFont(dpi);
  Own->Rescale(dpi, Font);
  // The views' panels, the shown and the kept one, letter and place their
  // controls anew; they took the old font from the client area.
  for (const auto& [panel, side] : Panels)
    if (IsWindow(panel) && GetParent(panel) == Client) side->Controls().Rescale(dpi, Font);
  // Applied last; the WM_SIZE it causes runs Arrange with the new Dpi.
  SetWindowPos(Window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  DeleteObject(old);
}

bool TFMainVCL::PreTranslate(MSG& msg) {
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  // Accelerators only for the main window's own messages, so keys in a modal dialog run no menu
  // commands.
  if (root == Window && MainMenu && TranslateAcceleratorA(Window, MainMenu->Accelerators(), &msg)) return true;
  // Tab and the arrow keys move between the controls of the window the
  // message is for (the main window's views, a dialog).
  if (root && IsDialogMessageA(root, &msg)) return true;
  return false;
}

TMenuSide& TFMainVCL::CreateMenus(const std::vector<TMenuRow>& rows) {
  MainMenu = std::make_unique<TMainMenu>(Window, rows);
  return *MainMenu;
}

void TFMainVCL::RunTransferWatch(bool run) {
  // Asking for the state already in force does nothing, so SetTimer and KillTimer never run twice
  // in a row.
  if (run == TransferWatchOn) return;
  TransferWatchOn = run;
  if (run)
    SetTimer(Window, TransferWatchTimerId, TFMain::TransferWatchMs, nullptr);
  else
    KillTimer(Window, TransferWatchTimerId);
}

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(const TForm& form) {
  auto side = std::make_unique<TViewPanel>(Client, form);
  // Forget the panels that have gone; a window handle may be given again.
  std::erase_if(Panels, [](const auto& entry) { return !IsWindow(entry.first); });
  Panels[side->Handle()] = side.get();
  return side;
}

void TFMainVCL::ShowView(TWidgetSide& view) {
  HWND panel = PanelOf(view);
  RECT r;
  GetClientRect(Client, &r);
  // HWND_TOP raises the panel above any other view panel kept in the client area.
  SetWindowPos(panel, HWND_TOP, 0, 0, r.right, r.bottom, SWP_NOACTIVATE);
  ShowWindow(panel, SW_SHOWNA);
  ShownView = panel;
}

void TFMainVCL::HideView(TWidgetSide& view) {
  HWND panel = PanelOf(view);
  ShowWindow(panel, SW_HIDE);
  // ShownView is cleared only if this panel was the one shown, so hiding a kept view leaves the
  // shown one sized by ClientProc.
  if (ShownView == panel) ShownView = nullptr;
}

void TFMainVCL::PlaceWindow(int width, int height) {
  const int w = ScaleToDpi(width, Dpi);
  const int h = ScaleToDpi(height, Dpi);
  // Never larger than the work area of its monitor: the views' memo and
  // grid give way, the controls keep their places.
  const TScreenRect place = PlacedInWorkArea(WorkAreaOf(Window), w, h);
  SetWindowPos(Window, nullptr, place.Left, place.Top, place.Width, place.Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFMainVCL::RunDialog(const TForm& form, const std::function<void(TWidgetSide&)>& created) {
  TFormDialog dialog(Window, form);
  // The logic fills the panel before the dialog shows. Dialog holds the handle only while the
  // modal loop runs.
  created(dialog.Panel());
  Dialog = dialog.Handle();
  dialog.RunModal();
  Dialog = nullptr;
}

void TFMainVCL::ShowAboutBox() {
  TAboutBox box(Window, *Main);
  // About is set only while the box runs modally, as Dialog is in RunDialog.
  About = box.Handle();
  box.RunModal();
  About = nullptr;
}

void TFMainVCL::ShowCommClosing() {
  if (Closing) Closing->Show();
}

void TFMainVCL::HideCommClosing() {
  if (Closing) Closing->Hide();
}

void TFMainVCL::CloseWindow() {
  // Later, from the message loop: the logic that asks is still running.
  PostMessageA(Window, WM_CLOSE, 0, 0);
}

void TFMainVCL::HideWindow() { ShowWindow(Window, SW_HIDE); }
