// The Win32 memo and hex dump with a full 704 KiB K7310 image (45 056 dump
// rows, a HEX file of 45 068 lines, 2 MB): the time from handing the lines and
// the image to the controls to the first frame each has painted, at the view's
// bounds. Next to it the same lines in a multi-line read-only EDIT, the other
// way to build the memo, to show why the memo is a virtual list view.
// Usage: bench_winviewpaint.exe [RUNS]   (default 10; under Wine on an X server: bench/winviewpaint.sh)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Hexwriter.h"
#include "win/Memo.h"
#include "win/Stringgrid.h"

namespace {

LARGE_INTEGER Frequency;

double NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(Frequency.QuadPart);
}

// Counts the paints a window has finished.
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count) {
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_PAINT) ++*reinterpret_cast<int*>(count);
  return result;
}

// Serves messages until every counter has grown past its start, or 60 s.
bool PumpUntilPainted(const std::vector<std::pair<int*, int>>& counters) {
  const double end = NowMs() + 60000;
  for (;;) {
    bool all = true;
    for (const auto& [count, before] : counters) all = all && *count > before;
    if (all) return true;
    if (NowMs() > end) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

void Pump(int ms) {
  const double end = NowMs() + ms;
  while (NowMs() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
}

struct TFigures {
  double Median = 0, Worst = 0;
};

TFigures Summary(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  QueryPerformanceFrequency(&Frequency);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  SetProcessDPIAware();

  // 704 KiB of random bytes at 0x08000000 as a HEX file of 16-byte records, CR LF.
  std::mt19937 random(7);
  std::vector<uint8_t> data(0xB0000);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  const std::string text = IntelHex({{0x08000000, data}});
  auto lines = std::make_shared<std::vector<std::string>>();
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines->push_back(text.substr(at, end - at - (end > at && text[end - 1] == '\r' ? 1 : 0)));
    at = end + 1;
  }
  const int32_t base = 0x08000000;
  auto byteAt = [&data](int32_t address) { return static_cast<int>(data[address - base]); };

  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"QMSSBenchWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"viewpaint", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                1040, 730, nullptr, nullptr, wc.hInstance, nullptr);
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  ShowWindow(window, SW_SHOW);
  // The download view's bounds.
  TMemo memo(window, 16, 184, 337, 489);
  TStringGrid grid(window, 376, 184, 632, 489);
  grid.SetColCount(17);
  for (int c = 1; c <= 16; ++c) grid.SetColWidth(c, 32);
  Pump(300);
  int memoPaints = 0;
  int gridPaints = 0;
  SetWindowSubclass(memo.ListView(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&memoPaints));
  SetWindowSubclass(grid.ListView(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&gridPaints));

  std::vector<double> memoMs, gridMs, bothMs;
  for (int i = 0; i < runs; ++i) {
    memo.Clear();
    grid.SetRowCount(2);
    Pump(50);
    double t = NowMs();
    int before = memoPaints;
    memo.ShowLines(lines);
    if (!PumpUntilPainted({{&memoPaints, before}})) return std::fprintf(stderr, "viewpaint: the memo did not paint\n"), 1;
    memoMs.push_back(NowMs() - t);

    t = NowMs();
    before = gridPaints;
    grid.ShowHexDump(byteAt, base, static_cast<int32_t>(data.size()));
    if (!PumpUntilPainted({{&gridPaints, before}})) return std::fprintf(stderr, "viewpaint: the grid did not paint\n"), 1;
    gridMs.push_back(NowMs() - t);

    // Both at once, as the view's Update hands them over.
    memo.Clear();
    grid.SetRowCount(2);
    Pump(50);
    t = NowMs();
    const int m = memoPaints, g = gridPaints;
    memo.ShowLines(lines);
    grid.ShowHexDump(byteAt, base, static_cast<int32_t>(data.size()));
    if (!PumpUntilPainted({{&memoPaints, m}, {&gridPaints, g}})) return 1;
    bothMs.push_back(NowMs() - t);
  }

  // The other way: the whole text in a multi-line read-only EDIT.
  std::wstring wide;
  wide.reserve(text.size());
  for (const std::string& line : *lines) {
    for (unsigned char c : line) wide.push_back(c);
    wide += L"\r\n";
  }
  memo.SetVisible(false);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL |
                                  ES_AUTOHSCROLL,
                              16, 184, 337, 489, window, nullptr, wc.hInstance, nullptr);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  int editPaints = 0;
  SetWindowSubclass(edit, CountPaints, 1, reinterpret_cast<DWORD_PTR>(&editPaints));
  Pump(100);
  std::vector<double> editMs;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    SetWindowTextW(edit, L"");
    Pump(50);
    const double t = NowMs();
    const int before = editPaints;
    SetWindowTextW(edit, wide.c_str());
    if (!PumpUntilPainted({{&editPaints, before}})) return std::fprintf(stderr, "viewpaint: the edit did not paint\n"), 1;
    editMs.push_back(NowMs() - t);
  }

  if (memo.Count() != 45068 || grid.RowCount() != 0xB0000 / 16 + 2) {
    std::fprintf(stderr, "viewpaint: the controls did not show the image (%d lines, %d rows)\n", memo.Count(),
                 grid.RowCount());
    return 1;
  }
  const TFigures memoF = Summary(memoMs), gridF = Summary(gridMs), bothF = Summary(bothMs), editF = Summary(editMs);
  std::printf("winviewpaint: 704 KiB image, %d file lines (%zu bytes), %d dump rows\n", memo.Count(), text.size(),
              grid.RowCount());
  std::printf("winviewpaint: memo (virtual list view) to first paint: median %.2f ms, worst %.2f ms over %d runs\n",
              memoF.Median, memoF.Worst, runs);
  std::printf("winviewpaint: hex dump (virtual list view) to first paint: median %.2f ms, worst %.2f ms over %d runs\n",
              gridF.Median, gridF.Worst, runs);
  std::printf("winviewpaint: memo and hex dump together to first paint: median %.2f ms, worst %.2f ms\n",
              bothF.Median, bothF.Worst);
  std::printf("winviewpaint: the same lines in a read-only multi-line EDIT to first paint: median %.2f ms, worst %.2f ms over %zu runs\n",
              editF.Median, editF.Worst, editMs.size());
  DestroyWindow(window);
  return 0;
}
