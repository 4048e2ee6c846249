// The run history of the Qt desktop app with 10,000 runs in RUNS.JSONL
// (about 3 MB): the time from View, Run history to the first frame its grid
// has painted, the file read and the view made included, and the heap the
// view holds. The main window runs on a private INI file and folder with a
// channel that does nothing. Heap in use is read with mallinfo2, as
// bench_viewpaint does.
// Usage: bench_viewhistory [RUNS]   (default 10; offscreen unless a platform is set)
#include <malloc.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Benchstandins.h"
#include "bench/Paintmeasures.h"
#include "comm/Commbase.h"
#include "comm/Commthrd.h"
#include "core/Runrecord.h"
#include "desk/Dialogs.h"
#include "desk/Framerunhistory.h"
#include "desk/Mainform.h"
#include "qt/Formview.h"
#include "qt/Mainformvcl.h"
#include "qt/Menubar.h"
#include "qt/Stringgrid.h"
#include "qt/Viewsides.h"

namespace {

void Pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void WriteRecord(const std::string& name, int runs) {
  std::ofstream out(name, std::ios::binary);
  for (int n = 0; n < runs; ++n) {
    TRunRecord r;
    r.Time = "2026-12-13T12:04:05+01:00";
    r.Station = "line3-pc";
    r.Port = "COM" + std::to_string(11 + n % 3);
    r.Operation = "download k7310";
    r.File = "/home/tech/QMScaleService/total_v13.hex";
    r.Sha256 = "9f2c7a0e5b1d3c4f6a8e9d0c1b2a3f4e5d6c7b8a9f0e1d2c3b4a5f6e7d8c9b0a";
    r.ImageSha256 = "383233cc2814410d58985bd4df6f596547645ca767bcbdd36f4339932aa6942d";
    r.Outcome = n % 20 == 0 ? "failed" : "verified";
    r.Bytes = 4036;
    r.Seconds = 14.6;
    r.Cause = n % 20 == 0 ? "no answer from the device on COM12 (/dev/ttyUSB1) within 20 s" : "";
    out << RecordLine(r);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  QTemporaryDir work;
  if (!work.isValid()) return 1;
  const std::string dir = work.path().toStdString();
  QDir::setCurrent(work.path());
  {
    std::ofstream ini(dir + "/QMScaleService.INI", std::ios::binary);
    ini << "[CONFIG]\r\nCONNECTION=None\r\nPORT=0\r\n";
  }
  qputenv("QMSS_INI", QByteArray::fromStdString(dir + "/QMScaleService.INI"));
  constexpr int Records = 10000;
  WriteRecord(dir + "/RUNS.JSONL", Records);
  const qint64 fileBytes = QFileInfo(work.filePath("RUNS.JSONL")).size();

  TNoDialogs dialogs("viewhistory");
  SetDialogs(&dialogs);
  int status = 0;
  {
    TFMainVCL main([](TModel& model, const CmConfig&, PortSettings* settings) {
      return std::make_unique<TQuietChannel>(model, settings, "None", 0);
    });
    ApplicationStarted = true;
    main.resize(1024, 768);
    main.show();
    Pump(300);
    QAction* item = main.Menus().Action("MIViewRunHistory");
    std::vector<double> openMs;
    size_t viewBytes = 0;
    for (int i = 0; i < runs; ++i) {
      // Back to the start view, then the history made anew.
      main.Logic().FormClick();
      Pump(150);
      const size_t heapBefore = HeapInUse();
      QElapsedTimer timer;
      timer.start();
      item->trigger();
      auto* view = dynamic_cast<TFrRunHistory*>(main.Logic().CurrentView());
      if (!view) {
        std::fprintf(stderr, "viewhistory: the run history is not shown\n");
        status = 1;
        break;
      }
      TStringGrid* grid = Widgets(*view).Grid("sgRuns");
      TPaintCounter paints;
      grid->viewport()->installEventFilter(&paints);
      while (paints.Paints == 0 && timer.elapsed() < 60000) QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (paints.Paints == 0 || grid->RowCount() != Records + 1) {
        std::fprintf(stderr, "viewhistory: the grid did not show the runs (%d rows)\n", grid->RowCount());
        status = 1;
        break;
      }
      openMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      grid->viewport()->removeEventFilter(&paints);
      // The first view only: later ones free the one before them.
      const size_t heapAfter = HeapInUse();
      if (i == 0) viewBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    }
    if (status == 0) {
      std::sort(openMs.begin(), openMs.end());
      std::printf("viewhistory: %d runs in RUNS.JSONL (%lld bytes, %s platform)\n", Records,
                  static_cast<long long>(fileBytes), QApplication::platformName().toLocal8Bit().constData());
      std::printf("viewhistory: View, Run history to the grid's first painted frame: median %.2f ms, worst %.2f ms "
                  "over %zu runs (target under 200 ms)\n",
                  openMs[openMs.size() / 2], openMs.back(), openMs.size());
      std::printf("viewhistory: heap the first history shown added: %.2f MiB (the file's text, 12 bytes a run, "
                  "the widgets)\n",
                  static_cast<double>(viewBytes) / (1024.0 * 1024.0));
    }
    main.hide();
  }
  SetDialogs(nullptr);
  return status;
}
