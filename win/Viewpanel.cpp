/*
 * Builds a form's controls on a Win32 panel window and carries out the widget-side calls on them
 * by control name. The constructor registers the panel's class once, creates the window with this
 * object as its creation parameter, and builds a control for each row of the form's table. Memos,
 * string grids and progress bars are owned here and adopted into TControls under their names.
 * PanelProc finds the object through the window's user data and passes commands, size changes,
 * font queries and dropped files on to it. Sizes go in and out as 96 DPI design pixels and are
 * converted with the control set's DPI.
 */
#include "win/Viewpanel.h"

#include <commctrl.h>
#include <shellapi.h>

#include <stdexcept>

#include "desk/Barcolours.h"
#include "desk/Gridcells.h"
#include "win/Dpi.h"
#include "win/Memo.h"
#include "win/Progressbar.h"
#include "win/Showexception.h"
#include "win/Stringgrid.h"
#include "win/Wintext.h"

namespace {
constexpr const wchar_t* PanelClass = L"QMSSViewPanel";

// The class is registered once per process: the static flag skips every later call, and all panels
// share PanelProc.
void RegisterPanelClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = PanelClass;
  RegisterClassExW(&wc);
  registered = true;
}
}  // namespace

// Running, and any look not listed, return CLR_DEFAULT.
COLORREF BarFill(TBarLook look) {
  switch (look) {
    case TBarLook::Failed:
      return RGB(FailedBarColour.Red, FailedBarColour.Green, FailedBarColour.Blue);
    case TBarLook::Stopped:
      return GetSysColor(COLOR_3DSHADOW);
    case TBarLook::Running:
    default:
      return CLR_DEFAULT;
  }
}

// The panel is created with this as its creation parameter, which PanelProc stores at WM_NCCREATE;
// until Ctl exists, its messages go to DefWindowProcW.
TViewPanel::TViewPanel(HWND parent, const TForm& form) : Design(form) {
  RegisterPanelClass(PanelProc);
  const int dpi = WindowDpi(parent);
  // WS_EX_CONTROLPARENT: Tab walks into the panel's controls.
  Panel = CreateWindowExW(WS_EX_CONTROLPARENT, PanelClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0,
                          ScaleToDpi(form.Width, dpi), ScaleToDpi(form.Height, dpi), parent, nullptr,
                          GetModuleHandleW(nullptr), this);
  // A failed creation throws with the system's error code, before any font or control is made.
  if (!Panel) throw std::runtime_error("the system made no view panel (error " + std::to_string(GetLastError()) + ")");
  auto font = reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0));
  // Without a parent font the panel makes its own, which is kept in OwnFont and deleted in the
  // destructor.
  if (!font) font = OwnFont = MakeMessageFont(dpi);
  Ctl = std::make_unique<TControls>(Panel, dpi, font);
  Hints = std::make_unique<THints>(Panel);
  for (const TControlRow& row : Design.Controls) Build(row);
  // Built is set only after every row is built, so FitToFrame ignores size changes that come
  // during construction.
  Built = true;
  // Files dropped on a control come to the panel as well: the system hands a
  // drop to the nearest window up the chain that accepts files.
  if (Design.Drop) DragAcceptFiles(Panel, TRUE);
  // The texts' widths, also where no size change follows (a dialog's panel
  // made at its client's size).
  FitToFrame(form.Width, form.Height);
}

TTextNeed TViewPanel::TextNeed() {
  // The returned function captures this, so it must not be called once the panel is gone.
  return [this](const TControlRow& row, const std::string& text) {
    const int dpi = Ctl->Dpi();
    int chrome = 0;  // device pixels
    if (row.Kind == TControlKind::ComboBox) {
      // The button, the frame and the selection's inset.
      chrome = GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi)) +
               2 * GetSystemMetricsForDpi(SM_CXEDGE, static_cast<UINT>(dpi)) + ScaleToDpi(6, dpi);
    } else if (row.Kind == TControlKind::ReadOnlyEdit) {
      // EM_GETMARGINS gives the left margin in the low word and the right margin in the high word.
      const auto margins = static_cast<DWORD>(SendMessageA(Ctl->Find(row.Name), EM_GETMARGINS, 0, 0));
      chrome = LOWORD(margins) + HIWORD(margins) + 2 * GetSystemMetricsForDpi(SM_CXEDGE, static_cast<UINT>(dpi)) +
               ScaleToDpi(2, dpi);
    }
    // Rounded up, and a pixel to spare: a cut last pixel shows.
    return TextWidth(row.Name, text) + (chrome * DesignDpi + dpi - 1) / dpi + 1;
  };
}

// Makes the control of a row at its design bounds; the hidden and disabled design flags are
// applied by name after the control exists.
void TViewPanel::Build(const TControlRow& row) {
  TControls& c = *Ctl;
  const TRect& b = row.Bounds;
  switch (row.Kind) {
    case TControlKind::Label:
      c.Label(row.Name, row.Caption, b.Left, b.Top);
      break;
    case TControlKind::ReadOnlyEdit:
      // An edit shows the start of a text it is given.
      c.ReadOnlyEdit(row.Name, b.Left, b.Top, b.Width);
      break;
    case TControlKind::Button:
      c.Button(row.Name, row.Caption, b.Left, b.Top, b.Width, b.Height, row.Click);
      break;
    case TControlKind::ComboBox:
      c.ComboBox(row.Name, b.Left, b.Top, b.Width, row.Change);
      break;
    case TControlKind::RadioGroup:
      c.RadioGroup(row.Name, row.Caption, b.Left, b.Top, b.Width, b.Height, row.Change);
      // A radio group gets its items right after it is made.
      c.SetItems(row.Name, row.Items);
      break;
    case TControlKind::CheckBox:
      c.CheckBox(row.Name, row.Caption, b.Left, b.Top, b.Width, b.Height, row.Change);
      break;
    case TControlKind::Memo:
      AddMemo(row.Name, b);
      break;
    case TControlKind::Grid: {
      TStringGrid& grid = AddGrid(row.Name, b);
      // A grid takes its column count from the row and its design row count from TGridCells, both
      // counting the fixed header row and column.
      grid.SetColCount(row.Columns);
      grid.SetRowCount(TGridCells::DesignRows);
      break;
    }
    case TControlKind::ProgressBar:
      AddBar(row.Name, b);
      break;
  }
  if (row.Has(HiddenAtDesign)) c.SetVisible(row.Name, false);
  if (row.Has(DisabledAtDesign)) c.SetEnabled(row.Name, false);
}

// Places only the rows whose Fits() holds, at the bounds FittedBounds works out from the frame
// size and each text's need; width and height are design pixels.
void TViewPanel::FitToFrame(int width, int height) {
  if (!Built) return;
  const TTextNeed need = TextNeed();
  for (const TControlRow& row : Design.Controls) {
    if (!row.Fits()) continue;
    const TRect r = FittedBounds(Design, row, width, height, need);
    Ctl->SetBounds(row.Name, r.Left, r.Top, r.Width, r.Height);
  }
}

// Hints and Ctl go first, while the panel still exists. The user data is cleared before
// DestroyWindow so PanelProc finds no object during destruction, and the font is deleted last,
// after the windows using it are gone.
TViewPanel::~TViewPanel() {
  Hints.reset();
  Ctl.reset();
  // The adopted controls first: their windows go with their hosts.
  Bars.clear();
  Grids.clear();
  Memos.clear();
  SetWindowLongPtrW(Panel, GWLP_USERDATA, 0);
  DestroyWindow(Panel);
  if (OwnFont) DeleteObject(OwnFont);
}

LRESULT CALLBACK TViewPanel::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE carries the creation parameter; storing it in the user data lets every later
  // message find the object.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  auto* self = reinterpret_cast<TViewPanel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before Ctl exists, or after the user data is cleared, go to DefWindowProcW.
  if (self && self->Ctl) {
    switch (message) {
      case WM_COMMAND:
        // Commands that TControls does not claim go on to DefWindowProcW.
        if (self->Ctl->Command(wParam, lParam)) return 0;
        break;
      case WM_SIZE: {
        const int dpi = self->Ctl->Dpi();
        // Client sizes arrive in device pixels and go to FitToFrame as design pixels; at 144 DPI a
        // width of 900 becomes 600.
        self->FitToFrame(MulDiv(LOWORD(lParam), DesignDpi, dpi), MulDiv(HIWORD(lParam), DesignDpi, dpi));
        return 0;
      }
      case WM_GETFONT:
        // WM_GETFONT is answered with the controls' font, which is either the parent's font or
        // OwnFont.
        return reinterpret_cast<LRESULT>(self->Ctl->Font());
      case WM_DROPFILES:
        self->FileDropped(reinterpret_cast<HDROP>(wParam));
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The first file of the drop, in the code page the file dialogs use; what it
// does is the logic's (desk/): loaded as Open loads a file.
void TViewPanel::FileDropped(HDROP drop) {
  std::string file;
  // An index of 0xFFFFFFFF asks for the number of files dropped; only the first file is read.
  if (DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
    // The length excludes the terminating zero, so the buffer gets one more character, and the
    // second resize trims the string to the characters actually copied.
    file.resize(length + 1);
    file.resize(DragQueryFileA(drop, 0, file.data(), length + 1));
  }
  // The drop's memory is released before the handler runs, and also when no file was read.
  DragFinish(drop);
  if (file.empty() || !Design.Drop) return;
  // Guarded shows an exception from the handler instead of letting it unwind through the window
  // procedure.
  Guarded([this, &file] { Design.Drop(file); });
}

// The memo is adopted into TControls under its name, so showing, enabling and placing work through
// that name, while the map owns the object; the grid and bar versions below work the same way.
TMemo& TViewPanel::AddMemo(const std::string& name, const TRect& b) {
  auto memo = std::make_unique<TMemo>(Panel, b.Left, b.Top, b.Width, b.Height);
  Ctl->Adopt(name, memo->Handle(), b.Left, b.Top, b.Width, b.Height);
  return *(Memos[name] = std::move(memo));
}

TStringGrid& TViewPanel::AddGrid(const std::string& name, const TRect& b) {
  auto grid = std::make_unique<TStringGrid>(Panel, b.Left, b.Top, b.Width, b.Height);
  Ctl->Adopt(name, grid->Handle(), b.Left, b.Top, b.Width, b.Height);
  return *(Grids[name] = std::move(grid));
}

TProgressBar& TViewPanel::AddBar(const std::string& name, const TRect& b) {
  auto bar = std::make_unique<TProgressBar>(Panel, b.Left, b.Top, b.Width, b.Height);
  Ctl->Adopt(name, bar->Handle(), b.Left, b.Top, b.Width, b.Height);
  return *(Bars[name] = std::move(bar));
}

TMemo* TViewPanel::Memo(const std::string& name) const {
  const auto found = Memos.find(name);
  return found == Memos.end() ? nullptr : found->second.get();
}

TStringGrid* TViewPanel::Grid(const std::string& name) const {
  const auto found = Grids.find(name);
  return found == Grids.end() ? nullptr : found->second.get();
}

TProgressBar* TViewPanel::Bar(const std::string& name) const {
  const auto found = Bars.find(name);
  return found == Bars.end() ? nullptr : found->second.get();
}

// A name with no memo throws logic_error, so a seam call with a wrong name fails instead of doing
// nothing.
TMemo& TViewPanel::NeedMemo(const std::string& name) const {
  if (TMemo* memo = Memo(name)) return *memo;
  throw std::logic_error("no memo named " + name + " on this view");
}

TStringGrid& TViewPanel::NeedGrid(const std::string& name) const {
  if (TStringGrid* grid = Grid(name)) return *grid;
  throw std::logic_error("no string grid named " + name + " on this view");
}

void TViewPanel::SetText(const std::string& control, const std::string& text) { Ctl->SetText(control, text); }

// The tooltip goes on the window that TControls finds under the control's name.
void TViewPanel::SetHint(const std::string& control, const std::string& text) { Hints->Set(Ctl->Find(control), text); }

void TViewPanel::SetVisible(const std::string& control, bool visible) { Ctl->SetVisible(control, visible); }

void TViewPanel::SetEnabled(const std::string& control, bool enabled) { Ctl->SetEnabled(control, enabled); }

void TViewPanel::SetItems(const std::string& control, const std::vector<std::string>& items) {
  Ctl->SetItems(control, items);
}

void TViewPanel::SetItemIndex(const std::string& control, int index) { Ctl->SetItemIndex(control, index); }

// The views' combo boxes list fixed names: their entries carry no tooltips.
void TViewPanel::SetItemHints(const std::string&, const std::vector<std::string>&) {}

void TViewPanel::MoveToLeftOf(const std::string& control, const std::string& other) {
  // The control takes the left edge of the other control's design bounds.
  Ctl->SetBounds(control, Ctl->DesignBounds(other).left, -1);
}

// Measures the text in the panel's font in device pixels, restores the DC's previous object before
// releasing the DC, and converts the result to design pixels; at 144 DPI a 150-pixel text gives
// 100.
int TViewPanel::TextWidth(const std::string& control, const std::string& text) {
  HDC dc = GetDC(Panel);
  HGDIOBJ old = SelectObject(dc, Ctl->Font());
  SIZE size = {};
  const std::wstring wide = AnsiToWide(text);
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(Panel, dc);
  return MulDiv(size.cx, DesignDpi, Ctl->Dpi());
}

// The memo and grid calls pass through to the named control, and NeedMemo and NeedGrid throw when
// it is missing.
void TViewPanel::MemoClear(const std::string& control) { NeedMemo(control).Clear(); }

void TViewPanel::MemoAppend(const std::string& control, const std::vector<std::string>& lines) {
  NeedMemo(control).Append(lines);
}

void TViewPanel::MemoShowLines(const std::string& control, std::shared_ptr<const std::vector<std::string>> lines) {
  NeedMemo(control).ShowLines(std::move(lines));
}

void TViewPanel::GridLayout(const std::string& control, const std::vector<TGridColumn>& columns, int rowCount) {
  NeedGrid(control).Layout(columns, rowCount);
}

void TViewPanel::GridSetRowCount(const std::string& control, int rows) { NeedGrid(control).SetRowCount(rows); }

void TViewPanel::GridSetColWidth(const std::string& control, int col, int width) {
  NeedGrid(control).SetColWidth(col, width);
}

void TViewPanel::GridSetCell(const std::string& control, int col, int row, const std::string& text) {
  NeedGrid(control).SetCell(col, row, text);
}

void TViewPanel::GridShowHexDump(const std::string& control, std::function<int32_t(int32_t)> byteAt, int32_t base,
                                 int32_t length) {
  // The byte source's int32_t results reach the grid as int, so a negative result still reads as
  // an empty cell.
  NeedGrid(control).ShowHexDump(std::move(byteAt), base, length);
}

void TViewPanel::GridShowRows(const std::string& control, int rowCount,
                              std::function<std::string(int col, int row)> cell) {
  NeedGrid(control).ShowRows(rowCount, std::move(cell));
}

// Unlike Bar, an unknown name throws here. The range is set before the value, then the fill for
// the look and the text; visibility goes through TControls, as it does for any named control.
void TViewPanel::ShowBar(const std::string& control, const TBarState& bar) {
  TProgressBar* shown = Bar(control);
  if (!shown) throw std::logic_error("no progress bar named " + control + " on this view");
  shown->SetRange(bar.Minimum, bar.Maximum);
  shown->SetPosition(bar.Value);
  shown->SetFill(BarFill(bar.Look));
  shown->SetText(bar.Text);
  Ctl->SetVisible(control, bar.Visible);
}
