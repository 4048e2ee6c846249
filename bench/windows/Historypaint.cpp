// The run history of the Win32 desktop app with 10,000 runs in RUNS.JSONL
// (about 3 MB): the time from View, Run history to the first frame its grid
// has painted, the file read and the view made included. The main window
// runs on a private INI file and folder with a channel that does nothing.
// Usage: bench_winhistorypaint.exe [RUNS]   (default 10; under Wine on an X server: bench/winviewpaint.sh)
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/Benchstandins.h"
#include "comm/Commbase.h"
#include "comm/Commthrd.h"
#include "core/Runrecord.h"
#include "desk/Dialogs.h"
#include "desk/Framerunhistory.h"
#include "desk/Mainform.h"
#include "win/Mainform.h"
#include "win/Stringgrid.h"
#include "win/Viewpanel.h"
#include "win/Winhostloop.h"

namespace {

// Counts per second of the performance counter; main fills it before NowMs is first called, since
// NowMs divides by it.
LARGE_INTEGER Frequency;

// Milliseconds on the performance counter: for example, 30,000,000 counts at 10,000,000 a second
// gives 3000 ms.
double NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(Frequency.QuadPart);
}

// The default procedure handles the message first, so a WM_PAINT is counted only after it has been
// painted; count is the int address given to SetWindowSubclass.
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count) {
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_PAINT) ++*reinterpret_cast<int*>(count);
  return result;
}

// Dispatches whatever is queued for this thread without waiting, and returns once the queue is
// empty.
void Serve() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Serves messages in 5 ms steps until ms have passed, so posted work and timers of the window run
// meanwhile.
void Pump(int ms) {
  const double end = NowMs() + ms;
  while (NowMs() < end) {
    Serve();
    Sleep(5);
  }
}

// The grid of the history shown, or null.
HWND HistoryGrid(TFMainVCL& main) {
  // Null when the shown view is not the run history, its side is not a TViewPanel or it has no
  // grid named sgRuns.
  auto* view = dynamic_cast<TFrRunHistory*>(main.Logic().CurrentView());
  if (!view) return nullptr;
  auto* panel = dynamic_cast<TViewPanel*>(&view->Side());
  TStringGrid* grid = panel ? panel->Grid("sgRuns") : nullptr;
  return grid ? grid->ListView() : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  QueryPerformanceFrequency(&Frequency);
  // The list view of the grid is a common control, so its classes are registered before the main
  // window is made.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  // The process id keeps two runs at once from sharing a folder.
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("qmss-winhistorypaint-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(work);
  // The INI and RUNS.JSONL below are written by relative name, so they land in work.
  std::filesystem::current_path(work);
  {
    std::ofstream ini("QMScaleService.INI", std::ios::binary);
    ini << "[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\n";
    std::ofstream record("RUNS.JSONL", std::ios::binary);
    for (int n = 0; n < 10000; ++n) {
      TRunRecord r;
      r.Time = "2026-12-13T12:04:05+01:00";
      r.Station = "line3-pc";
      r.Port = "COM" + std::to_string(11 + n % 3);
      r.Operation = "download k7310";
      r.File = "C:\\Users\\tech\\Documents\\QMScaleService\\total_v13.hex";
      r.Sha256 = "9f2c7a0e5b1d3c4f6a8e9d0c1b2a3f4e5d6c7b8a9f0e1d2c3b4a5f6e7d8c9b0a";
      r.ImageSha256 = "383233cc2814410d58985bd4df6f596547645ca767bcbdd36f4339932aa6942d";
      // Every twentieth run fails: n = 0, 20, 40 and so on, 500 of the 10,000.
      r.Outcome = n % 20 == 0 ? "failed" : "verified";
      r.Bytes = 4036;
      r.Seconds = 14.6;
      r.Cause = n % 20 == 0 ? "no answer from the device on COM12 within 20 s" : "";
      record << RecordLine(r);
    }
  }
  _putenv_s("QMSS_INI", (work / "QMScaleService.INI").string().c_str());
  const auto fileBytes = std::filesystem::file_size(work / "RUNS.JSONL");

  TNoDialogs dialogs("winhistorypaint");
  SetDialogs(&dialogs);
  int status = 0;
  std::vector<double> openMs;
  {
    TFMainVCL main(AppHostLoop(), [](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TQuietChannel>(model, settings, "None", 0);
    });
    ApplicationStarted = true;
    main.OnClosed = [] {};
    main.Show();
    Pump(300);
    const int item = main.Menu().CommandId("MIViewRunHistory");
    for (int i = 0; i < runs && status == 0; ++i) {
      // Back to the start view, then the history made anew.
      main.Logic().FormClick();
      Pump(150);
      const double t = NowMs();
      // SendMessageW returns only after the command is handled, so the history view already exists
      // when HistoryGrid asks and the time includes reading the file and making the view.
      SendMessageW(main.Handle(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
      HWND grid = HistoryGrid(main);
      if (!grid) {
        std::fprintf(stderr, "winhistorypaint: the run history is not shown\n");
        status = 1;
        break;
      }
      int paints = 0;
      // Subclass id 1 with the local counter; it is removed below before paints goes out of scope.
      SetWindowSubclass(grid, CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints));
      while (paints == 0 && NowMs() - t < 60000) {
        Serve();
        // Sleeps up to 5 ms or until input arrives, rather than spinning between checks.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      }
      if (paints == 0) {
        std::fprintf(stderr, "winhistorypaint: the grid did not paint\n");
        status = 1;
        break;
      }
      openMs.push_back(NowMs() - t);
      RemoveWindowSubclass(grid, CountPaints, 1);
      // A wrong row count is reported after the time is kept, and the loop stops at its next check
      // of status.
      if (ListView_GetItemCount(grid) != 10000) {
        std::fprintf(stderr, "winhistorypaint: %d rows instead of 10000\n", ListView_GetItemCount(grid));
        status = 1;
      }
    }
  }
  SetDialogs(nullptr);
  // The current directory leaves work before it is removed; a failure to remove is ignored.
  std::filesystem::current_path(work.parent_path());
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  if (status != 0) return status;
  // The median is the value at size / 2 of the sorted times: with 10 runs, index 5, the upper of
  // the two middle ones.
  std::sort(openMs.begin(), openMs.end());
  std::printf("winhistorypaint: 10000 runs in RUNS.JSONL (%llu bytes)\n", static_cast<unsigned long long>(fileBytes));
  std::printf("winhistorypaint: View, Run history to the grid's first paint: median %.2f ms, worst %.2f ms over %zu runs "
              "(target under 200 ms)\n",
              openMs[openMs.size() / 2], openMs.back(), openMs.size());
  return 0;
}
