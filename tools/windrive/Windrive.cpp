// Drives the desktop app's windows from a second process, as a person would:
// finds windows by their titles, buttons by their captions and fields by the
// labels beside them, clicks with BM_CLICK, types a file name into the open
// dialog, reads fields back and captures windows from the screen into PNG
// files. Used by the Windows end-to-end runs and screenshots under Wine.
//
// Every command waits up to its time-out for what it needs and ends with
// status 1 and a line on stderr when it does not come.
//   windrive wait-window TITLE [SECONDS]
//   windrive click TITLE CAPTION [SECONDS]           the button, once visible and enabled
// A LABEL or CAPTION that is a control's form name ("eState", "bOpen") finds it by name.
//   windrive field TITLE LABEL                       prints the text of the field beside the label
//   windrive wait-run TITLE LABEL [SECONDS]          the control beside the label disabled, then enabled again
//   windrive wait-enabled TITLE CAPTION [SECONDS]    a button with that caption visible and enabled
//   windrive choose TITLE LABEL ITEM                 picks the item of the combo box beside the label
//   windrive open-file DIALOG_TITLE PATH [SECONDS]   the file dialog: the name typed in, then OK
//   windrive command TITLE ID                        a menu command (WM_COMMAND with the item's id)
//   windrive keys TITLE STROKE...                    keys as typed ("ctrl+s", "alt+t", "t", "escape"):
//                                                    the menus (another process cannot read a menu under Wine)
//   windrive rows TITLE NAME                         prints the row count of a list view (memo, grid)
//   windrive snap TITLE FILE.png                     the window as it is on the screen
//   windrive texts TITLE                             prints the texts the window shows, one a line
//                                                    (a check box's with "[x] " or "[ ] " before it)
//   windrive close TITLE                             asks the window to close (WM_CLOSE)
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tools/windrive/Pngfile.h"

namespace {

std::wstring Wide(const std::string& text) {
  // The arguments are ASCII and Latin-1 texts of the app.
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(c);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(c < 256 ? static_cast<char>(c) : '?');
  return narrow;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  // WM_GETTEXT is carried across processes; GetWindowText is not, for controls.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return name;
}

bool Is(HWND window, const wchar_t* className) { return lstrcmpiW(ClassOf(window).c_str(), className) == 0; }

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "windrive: %s\n", what.c_str());
  std::exit(1);
}

// Polls until found returns true or the seconds have passed.
template <typename F>
bool WaitFor(double seconds, F found) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  for (;;) {
    if (found()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

HWND TopWindow(const std::string& title, const wchar_t* className = nullptr) {
  HWND w = FindWindowW(className, Wide(title).c_str());
  return w && IsWindowVisible(w) ? w : nullptr;
}

HWND NeedWindow(const std::string& title, double seconds = 30) {
  HWND w = nullptr;
  if (!WaitFor(seconds, [&] { return (w = TopWindow(title)) != nullptr; }))
    Fail("no window titled \"" + title + "\" appeared");
  return w;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> all;
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}

bool Shown(HWND w) { return IsWindowVisible(w) != FALSE; }

// The control with that form name (the window property the app's controls
// carry), if any.
HWND Named(HWND top, const std::string& name) {
  for (HWND w : Children(top)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(GetPropW(w, L"QmssControlName")));
    if (!atom) continue;
    wchar_t text[256] = {};
    const UINT n = GlobalGetAtomNameW(atom, text, 256);
    if (Narrow(std::wstring(text, n)) == name) return w;
  }
  return nullptr;
}

HWND Button(HWND top, const std::string& caption) {
  if (HWND named = Named(top, caption)) return Shown(named) ? named : nullptr;
  for (HWND w : Children(top))
    if (Is(w, L"Button") && Shown(w) && Narrow(TextOf(w)) == caption) return w;
  return nullptr;
}

// The field, combo box or bar on the label's row, the nearest to its right.
HWND BesideLabel(HWND top, const std::string& label) {
  if (HWND named = Named(top, label)) return named;
  RECT at = {};
  bool found = false;
  for (HWND w : Children(top))
    if (Is(w, L"Static") && Shown(w) && Narrow(TextOf(w)) == label) {
      GetWindowRect(w, &at);
      found = true;
      break;
    }
  if (!found) return nullptr;
  const LONG middle = (at.top + at.bottom) / 2;
  HWND best = nullptr;
  LONG bestLeft = 0;
  for (HWND w : Children(top)) {
    if (!Shown(w) || !(Is(w, L"Edit") || Is(w, L"ComboBox") || Is(w, L"msctls_progress32"))) continue;
    RECT r;
    GetWindowRect(w, &r);
    if (r.left < at.right || middle < r.top || middle > r.bottom) continue;
    if (!best || r.left < bestLeft) {
      best = w;
      bestLeft = r.left;
    }
  }
  return best;
}

HWND NeedBesideLabel(HWND top, const std::string& label) {
  HWND w = nullptr;
  if (!WaitFor(10, [&] { return (w = BesideLabel(top, label)) != nullptr; }))
    Fail("no field beside the label \"" + label + "\"");
  return w;
}

double Seconds(int argc, char** argv, int index, double otherwise) {
  return argc > index ? std::atof(argv[index]) : otherwise;
}

int Click(HWND top, const std::string& caption, double seconds) {
  HWND b = nullptr;
  if (!WaitFor(seconds, [&] { return (b = Button(top, caption)) != nullptr && IsWindowEnabled(b); }))
    Fail("no enabled button \"" + caption + "\"");
  // Posted: the click may open a modal dialog, which would hold a sent message.
  PostMessageW(b, BM_CLICK, 0, 0);
  return 0;
}

int OpenFile(const std::string& title, const std::string& path, double seconds) {
  HWND dialog = nullptr;
  if (!WaitFor(seconds, [&] { return (dialog = TopWindow(title, L"#32770")) != nullptr; }))
    Fail("no file dialog titled \"" + title + "\"");
  // The file name box: an edit, alone or inside the combo box of the name.
  HWND name = nullptr;
  if (!WaitFor(10, [&] {
        for (HWND w : Children(dialog))
          if (Is(w, L"Edit") && Shown(w)) {
            name = w;
            return true;
          }
        return false;
      }))
    Fail("the file dialog has no file name box");
  const std::wstring wide = Wide(path);
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  if (!WaitFor(seconds, [&] { return !IsWindow(dialog) || !Shown(dialog); }))
    Fail("the file dialog did not take \"" + path + "\"");
  return 0;
}

int Choose(HWND top, const std::string& label, const std::string& item) {
  HWND combo = NeedBesideLabel(top, label);
  const std::wstring wide = Wide(item);
  const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(wide.c_str()));
  if (index == CB_ERR) Fail("the combo box beside \"" + label + "\" has no item \"" + item + "\"");
  SendMessageW(combo, CB_SETCURSEL, index, 0);
  // What the list sends its owner when the user picks an item.
  PostMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  return 0;
}

int WaitRun(HWND top, const std::string& label, double seconds) {
  HWND w = NeedBesideLabel(top, label);
  if (!WaitFor(30, [&] { return !IsWindowEnabled(w); })) Fail("the run did not start (\"" + label + "\" stays enabled)");
  if (!WaitFor(seconds, [&] { return IsWindowEnabled(w) != FALSE; }))
    Fail("the run did not end (\"" + label + "\" stays disabled)");
  return 0;
}

// Keys typed into the window, as from the keyboard: "ctrl+s", "alt+t", "t",
// "escape", "enter". The window is brought to the front first.
int Keys(HWND top, const std::vector<std::string>& strokes) {
  SetForegroundWindow(top);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const std::string& stroke : strokes) {
    std::vector<WORD> held;
    std::string rest = stroke;
    for (;;) {
      const size_t plus = rest.find('+');
      if (plus == std::string::npos || plus + 1 == rest.size()) break;
      const std::string modifier = rest.substr(0, plus);
      if (modifier == "ctrl") held.push_back(VK_CONTROL);
      else if (modifier == "alt") held.push_back(VK_MENU);
      else if (modifier == "shift") held.push_back(VK_SHIFT);
      else Fail("unknown modifier " + modifier);
      rest = rest.substr(plus + 1);
    }
    WORD key = 0;
    if (rest == "escape") key = VK_ESCAPE;
    else if (rest == "enter") key = VK_RETURN;
    else if (rest == "tab") key = VK_TAB;
    else if (rest.size() == 1) key = static_cast<WORD>(toupper(static_cast<unsigned char>(rest[0])));
    else Fail("unknown key " + rest);
    std::vector<INPUT> inputs;
    auto press = [&](WORD vk, bool up) {
      INPUT in = {};
      in.type = INPUT_KEYBOARD;
      in.ki.wVk = vk;
      in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(in);
    };
    for (WORD m : held) press(m, false);
    press(key, false);
    press(key, true);
    for (auto m = held.rbegin(); m != held.rend(); ++m) press(*m, true);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return 0;
}

int Snap(HWND top, const std::string& file) {
  // Drawn through: a window just shown or changed may not have painted yet.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  RECT r;
  GetWindowRect(top, &r);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  const auto* bgrx = static_cast<const uint8_t*>(bits);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    rgb[i * 3] = bgrx[i * 4 + 2];
    rgb[i * 3 + 1] = bgrx[i * 4 + 1];
    rgb[i * 3 + 2] = bgrx[i * 4];
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!WritePng(file, width, height, rgb)) Fail("cannot write " + file);
  return 0;
}

int Texts(HWND top) {
  for (HWND w : Children(top)) {
    const std::string text = Narrow(TextOf(w));
    if (!Shown(w) || text.empty()) continue;
    const auto type = static_cast<UINT>(GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK);
    const bool checkBox = Is(w, L"Button") && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
    const bool checked = checkBox && SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
    std::printf("%s%s\n", checkBox ? (checked ? "[x] " : "[ ] ") : "", text.c_str());
  }
  return 0;
}

void Usage() {
  Fail("usage: windrive wait-window|click|field|wait-run|wait-enabled|choose|open-file|command|keys|rows|snap|texts|close ...");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) Usage();
  const std::string command = argv[1];
  const std::string title = argv[2];
  if (command == "wait-window") {
    NeedWindow(title, Seconds(argc, argv, 3, 30));
    return 0;
  }
  if (command == "open-file" && argc >= 4) return OpenFile(title, argv[3], Seconds(argc, argv, 4, 30));
  HWND top = NeedWindow(title);
  if (command == "click" && argc >= 4) return Click(top, argv[3], Seconds(argc, argv, 4, 30));
  if (command == "wait-enabled" && argc >= 4) {
    HWND b = nullptr;
    if (!WaitFor(Seconds(argc, argv, 4, 30), [&] { return (b = Button(top, argv[3])) && IsWindowEnabled(b); }))
      Fail(std::string("no enabled button \"") + argv[3] + "\"");
    return 0;
  }
  if (command == "field" && argc >= 4) {
    const HWND field = NeedBesideLabel(top, argv[3]);
    std::wstring text = TextOf(field);
    // A control host (the progress bar's) holds the control with the text.
    if (text.empty())
      if (HWND inner = GetWindow(field, GW_CHILD)) text = TextOf(inner);
    std::printf("%s\n", Narrow(text).c_str());
    return 0;
  }
  if (command == "wait-run" && argc >= 4) return WaitRun(top, argv[3], Seconds(argc, argv, 4, 600));
  if (command == "choose" && argc >= 5) return Choose(top, argv[3], argv[4]);
  if (command == "keys" && argc >= 4) return Keys(top, std::vector<std::string>(argv + 3, argv + argc));
  if (command == "rows" && argc >= 4) {
    // The rows of a list view (memo or grid): its host holds it.
    HWND control = NeedBesideLabel(top, argv[3]);
    HWND list = FindWindowExW(control, nullptr, L"SysListView32", nullptr);
    std::printf("%d\n", static_cast<int>(SendMessageW(list ? list : control, LVM_GETITEMCOUNT, 0, 0)));
    return 0;
  }
  if (command == "command" && argc >= 4) {
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(std::atoi(argv[3]), 0), 0);
    return 0;
  }
  if (command == "snap" && argc >= 4) return Snap(top, argv[3]);
  if (command == "texts") return Texts(top);
  if (command == "close") {
    PostMessageW(top, WM_CLOSE, 0, 0);
    return 0;
  }
  Usage();
}
