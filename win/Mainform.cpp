#include "win/Mainform.h"

#include <stdexcept>

#include "desk/Dialogs.h"
#include "desk/Mainform.h"
#include "win/Aboutbox.h"
#include "win/Commclos.h"
#include "win/Controls.h"
#include "win/Dpi.h"
#include "win/Fdlgconfig.h"
#include "win/Frameserswdlvcl.h"
#include "win/Framestartvcl.h"
#include "win/Frametooltotalhexvcl.h"
#include "win/Showexception.h"
#include "win/Viewpanel.h"

namespace {

constexpr const char* MainWindowClass = "TFMain";
constexpr const char* ClientAreaClass = "QmssClientArea";
constexpr UINT_PTR TransferWatchTimerId = 1;
constexpr int TopBevelHeight = 2;
constexpr DWORD MainStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

HWND PanelOf(TWidgetSide& view) {
  auto* panel = dynamic_cast<TViewPanel*>(&view);
  if (!panel) throw std::logic_error("a view's widget side that is no view panel");
  return panel->Handle();
}

}  // namespace

// The window's own controls as the logic addresses them: the menus and
// items by name, and the timer tmTransferWatch. It has nothing else.
class TFMainVCL::TOwnControls : public TWidgetSide {
 public:
  explicit TOwnControls(TFMainVCL& main) : Main(main) {}

  void SetText(const std::string& control, const std::string& text) override {
    Main.MainMenu->SetText(control, text);
  }
  void SetHint(const std::string&, const std::string&) override {}
  void SetVisible(const std::string& control, bool visible) override {
    Main.MainMenu->SetVisible(control, visible);
  }
  void SetEnabled(const std::string& control, bool enabled) override {
    if (control == "tmTransferWatch") return Main.StartTransferWatch(enabled);
    Main.MainMenu->SetEnabled(control, enabled);
  }
  void SetChecked(const std::string& control, bool checked) override {
    Main.MainMenu->SetChecked(control, checked);
  }
  void SetItems(const std::string& control, const std::vector<std::string>&) override { None(control); }
  void SetItemIndex(const std::string& control, int) override { None(control); }
  void SetItemHints(const std::string& control, const std::vector<std::string>&) override { None(control); }
  void MoveToLeftOf(const std::string& control, const std::string&) override { None(control); }
  int TextWidth(const std::string& control, const std::string&) override {
    None(control);
    return 0;
  }
  void MemoClear(const std::string& control) override { None(control); }
  void MemoAppend(const std::string& control, const std::vector<std::string>&) override { None(control); }
  void MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>>) override {
    None(control);
  }
  void GridLayout(const std::string& control, const std::vector<TGridColumn>&, int) override { None(control); }
  void GridSetRowCount(const std::string& control, int) override { None(control); }
  void GridSetColWidth(const std::string& control, int, int) override { None(control); }
  void GridSetCell(const std::string& control, int, int, const std::string&) override { None(control); }
  void GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)>, int32_t, int32_t) override {
    None(control);
  }
  void ShowBar(const std::string& control, const TBarState&) override { None(control); }

 private:
  [[noreturn]] static void None(const std::string& control) {
    throw std::logic_error("the main window has no control " + control + " of that kind");
  }
  TFMainVCL& Main;
};

TFMainVCL::TFMainVCL(THostLoop& loop, TChannelFactory channels) {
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

  Window = CreateWindowExA(WS_EX_CONTROLPARENT, MainWindowClass, TFMain::Caption, MainStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, TFMain::DesignWidth, TFMain::DesignHeight, nullptr, nullptr,
                           GetModuleHandleA(nullptr), this);
  if (!Window)
    throw std::runtime_error("the main window could not be made (error " + std::to_string(GetLastError()) + ")");
  Dpi = WindowDpi(Window);
  Font = MakeMessageFont(Dpi);
  SendMessageA(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  MainMenu = std::make_unique<TMainMenu>(Window);
  MenuSide = std::make_unique<TOwnControls>(*this);
  Own = std::make_unique<::TControls>(Window, Dpi, Font);
  HWND bevel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 0, 0, Window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  Own->Adopt("TopBevel", bevel, 0, 0, TFMain::DesignWidth, TopBevelHeight);
  Client = CreateWindowExA(WS_EX_CONTROLPARENT, ClientAreaClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                           0, Window, nullptr, GetModuleHandleA(nullptr), this);
  if (!Client)
    throw std::runtime_error("the main window's client area could not be made (error " +
                             std::to_string(GetLastError()) + ")");
  Arrange();
  // FormCreate: the first view, the first channel and thread; then the
  // hidden closing dialog.
  Main = std::make_unique<TFMain>(*this, loop, std::move(channels));
  Closing = std::make_unique<TCommClosing>();
}

TFMainVCL::~TFMainVCL() {
  StartTransferWatch(false);
  // FormDestroy (INI keys, views, model, stop banner) while the windows
  // it draws on still exist.
  Main.reset();
  Closing.reset();
  Own.reset();
  SetWindowLongPtrA(Client, GWLP_USERDATA, 0);
  SetWindowLongPtrA(Window, GWLP_USERDATA, 0);
  DestroyWindow(Window);
  MainMenu.reset();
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
  if (!self || !self->Window) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->Message(message, wParam, lParam);
    handled = true;
  });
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
  if (!Main) return;
  const std::string item = MainMenu->Chosen(commandId);
  if (item == "MIFileExit") Main->MIFileExitClick();
  if (item == "MIViewSwDl") Main->MAViewSwDlExecute();
  if (item == "MIViewSettings") Main->ViewSettingsExecute();
  if (item == "MITotalHexFile") Main->MITotalHexFileClick();
  if (item == "MIHelpAbout") Main->MIHelpAboutClick();
  // MIFileOpen does nothing.
}

void TFMainVCL::Close() {
  if (WindowClosed) return;
  if (Main && !Main->FormCloseQuery()) return;
  WindowClosed = true;
  StartTransferWatch(false);
  ShowWindow(Window, SW_HIDE);
  if (OnClosed) OnClosed();
}

void TFMainVCL::Arrange() {
  RECT r;
  GetClientRect(Window, &r);
  if (Own) Own->SetBounds("TopBevel", 0, 0, MulDiv(r.right, DesignDpi, Dpi), -1);
  const int top = ScaleToDpi(TopBevelHeight, Dpi);
  if (Client)
    SetWindowPos(Client, nullptr, 0, top, r.right, r.bottom > top ? r.bottom - top : 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFMainVCL::Rescale(int dpi, const RECT* suggested) {
  Dpi = dpi;
  HFONT old = Font;
  Font = MakeMessageFont(dpi);
  Own->Rescale(dpi, Font);
  SetWindowPos(Window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  DeleteObject(old);
}

bool TFMainVCL::PreTranslate(MSG& msg) {
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (root == Window && TranslateAcceleratorA(Window, MainMenu->Accelerators(), &msg)) return true;
  // Tab and the arrow keys move between the controls of the window the
  // message is for (the main window's views, a dialog).
  if (root && IsDialogMessageA(root, &msg)) return true;
  return false;
}

void TFMainVCL::StartTransferWatch(bool start) {
  if (start == TransferWatchOn) return;
  TransferWatchOn = start;
  if (start)
    SetTimer(Window, TransferWatchTimerId, TFMain::TransferWatchMs, nullptr);
  else
    KillTimer(Window, TransferWatchTimerId);
}

TWidgetSide& TFMainVCL::Controls() { return *MenuSide; }

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrStart& view) {
  return std::make_unique<TFrStartVCL>(Client, view);
}

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrSerSwDl& view) {
  return std::make_unique<TFrSerSwDlVCL>(Client, view);
}

std::unique_ptr<TWidgetSide> TFMainVCL::CreateViewSide(TFrToolTotalHex& view) {
  return std::make_unique<TFrToolTotalHexVCL>(Client, view);
}

void TFMainVCL::ShowView(TWidgetSide& view) {
  HWND panel = PanelOf(view);
  RECT r;
  GetClientRect(Client, &r);
  SetWindowPos(panel, HWND_TOP, 0, 0, r.right, r.bottom, SWP_NOACTIVATE);
  ShowWindow(panel, SW_SHOWNA);
  ShownView = panel;
}

void TFMainVCL::HideView(TWidgetSide& view) {
  HWND panel = PanelOf(view);
  ShowWindow(panel, SW_HIDE);
  if (ShownView == panel) ShownView = nullptr;
}

void TFMainVCL::PlaceWindow(int width, int height) {
  const int w = ScaleToDpi(width, Dpi);
  const int h = ScaleToDpi(height, Dpi);
  RECT r;
  GetWindowRect(Window, &r);
  // The primary screen, as the design centres on it.
  const int top = (GetSystemMetrics(SM_CYSCREEN) - h - 10) / 2;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  SetWindowPos(Window, nullptr, left >= 0 ? left : r.left, top >= 0 ? top : r.top, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void TFMainVCL::RunSettingsDialog(TDlgConfig& dialog) {
  TDlgConfigVCL form(Window, dialog);
  Settings = form.Handle();
  form.RunModal();
  Settings = nullptr;
}

void TFMainVCL::ShowAboutBox() {
  TAboutBox box(Window, *Main);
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
