#include "win/Windialogs.h"

#include <commdlg.h>

#include <stdexcept>
#include <vector>

#include "win/Appicon.h"

namespace {

// Room for the longest path the system takes (\\?\ names).
constexpr DWORD FileNameRoom = 32768;

// The window a dialog belongs to: the one the user works in, so that it is
// modal to it and stays above it.
HWND DialogOwner() { return GetActiveWindow(); }

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash);
}

}  // namespace

std::string WinFilter(const std::string& filter) {
  if (filter.empty()) return {};
  std::vector<std::string> parts(1);
  for (char c : filter) {
    if (c == '|')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  // A description without its pattern would make the system read on past
  // the end: it gets all files.
  if (parts.size() % 2 != 0) parts.push_back("*.*");
  std::string result;
  for (const std::string& part : parts) result += part + '\0';
  return result + '\0';
}

UINT MessageBoxStyle(TMsgIcon icon, int buttons, TMsgButton defaultButton) {
  UINT style = 0;
  switch (icon) {
    case TMsgIcon::Information: style |= MB_ICONINFORMATION; break;
    case TMsgIcon::Warning: style |= MB_ICONWARNING; break;
    case TMsgIcon::Error: style |= MB_ICONERROR; break;
    case TMsgIcon::Question: style |= MB_ICONQUESTION; break;
    case TMsgIcon::None: break;
  }
  // The system's sets, each in its order on the screen.
  struct TSet {
    int Buttons;
    UINT Style;
    TMsgButton Order[3];
  };
  static const TSet sets[] = {
      {mbYes | mbNo | mbCancel, MB_YESNOCANCEL, {mbYes, mbNo, mbCancel}},
      {mbYes | mbNo, MB_YESNO, {mbYes, mbNo, mbNone}},
      {mbOK | mbCancel, MB_OKCANCEL, {mbOK, mbCancel, mbNone}},
      {mbOK, MB_OK, {mbOK, mbNone, mbNone}},
  };
  const TSet* set = &sets[3];
  for (const TSet& s : sets)
    if ((buttons & (mbOK | mbCancel | mbYes | mbNo)) == s.Buttons) set = &s;
  style |= set->Style;
  static const UINT defaults[] = {MB_DEFBUTTON1, MB_DEFBUTTON2, MB_DEFBUTTON3};
  for (int i = 0; i < 3; ++i)
    if (defaultButton != mbNone && set->Order[i] == defaultButton) style |= defaults[i];
  return style;
}

TMsgButton MessageBoxAnswer(int result, int buttons) {
  switch (result) {
    case IDOK: return mbOK;
    case IDYES: return mbYes;
    case IDNO: return mbNo;
    case IDCANCEL: return (buttons & mbCancel) ? mbCancel : mbOK;  // Escape on a box with OK alone
    default: break;
  }
  // No box (out of memory): the cancelling answer of the set.
  if (buttons & mbCancel) return mbCancel;
  if (buttons & mbNo) return mbNo;
  return mbOK;
}

namespace {

struct TBoxSearch {
  const std::string* Caption;
  HWND Found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TBoxSearch*>(param);
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(className) != "#32770" || *search->Caption != caption || !IsWindowVisible(window) ||
      !IsWindowEnabled(window))
    return TRUE;
  search->Found = window;
  return FALSE;
}

// The command a box's button sends.
int ButtonId(TMsgButton answer) {
  switch (answer) {
    case mbYes: return IDYES;
    case mbNo: return IDNO;
    case mbCancel: return IDCANCEL;
    default: return IDOK;
  }
}

}  // namespace

HWND ShownMessageBox(const std::string& caption) {
  TBoxSearch search{&caption, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

TMsgButton TWinDialogs::MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon, int buttons,
                                   TMsgButton defaultButton, TBoxCloser* closer) {
  const TAppIconForSystemDialogs withIcon;
  // Taken back before it was shown: nothing to ask.
  if (closer && closer->Closed()) return closer->Answer();
  // The system's box runs its own message loop, which serves the host loop
  // and the timers: the logic may close it from there. The box ends as its
  // button would end it.
  if (closer)
    closer->Attach([caption](TMsgButton answer) {
      if (HWND box = ShownMessageBox(caption)) PostMessageA(box, WM_COMMAND, MAKEWPARAM(ButtonId(answer), BN_CLICKED), 0);
    });
  const int result = ::MessageBoxA(DialogOwner(), text.c_str(), caption.c_str(),
                                 MessageBoxStyle(icon, buttons, defaultButton) | MB_SETFOREGROUND);
  if (closer) closer->Detach();
  if (closer && closer->Closed()) return closer->Answer();
  return MessageBoxAnswer(result, buttons);
}

bool TWinDialogs::OpenFile(const TFileDialogRequest& request, std::string& fileName) {
  return RunFileDialog(request, fileName, false);
}

bool TWinDialogs::SaveFile(const TFileDialogRequest& request, std::string& fileName) {
  return RunFileDialog(request, fileName, true);
}

bool TWinDialogs::RunFileDialog(const TFileDialogRequest& request, std::string& fileName, bool save) {
  const std::string filter = WinFilter(request.Filter);
  std::vector<char> name(FileNameRoom, '\0');
  request.FileName.copy(name.data(), std::min<size_t>(request.FileName.size(), FileNameRoom - 1));
  const std::string folder = request.InitialDir.empty() && !save ? LastOpenFolder : request.InitialDir;

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = DialogOwner();
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = FileNameRoom;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = request.DefaultExt.empty() ? nullptr : request.DefaultExt.c_str();
  // Any name is taken, and an existing one is not asked about: the callers
  // say themselves, with their own texts, that a file does not exist or
  // will be replaced. The working folder stays where the program started:
  // LOG.TXT and CPSTORE.TXT are written there.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  const TAppIconForSystemDialogs withIcon;
  const BOOL chosen = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!chosen) {
    const DWORD error = CommDlgExtendedError();
    if (error == 0) return false;  // the user cancelled
    throw std::runtime_error(std::string("The ") + (save ? "save" : "open") + " dialog failed (error " +
                             std::to_string(error) + "); try a shorter file name or folder.");
  }
  fileName = name.data();
  if (!save) LastOpenFolder = FolderOf(fileName);
  return true;
}

void TWinDialogs::Beep() { MessageBeep(MB_OK); }
