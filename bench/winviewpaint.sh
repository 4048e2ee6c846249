#!/usr/bin/env bash
# The Win32 memo and hex dump's first paint under Wine on Xvfb
# (bench/windows/Viewpaint.cpp), and the run history's with 10,000 runs
# (bench/windows/Historypaint.cpp), when the Windows cross build (make
# windows) is there; bench_viewpaint and bench_viewhistory give the same
# figures for the Qt widgets.
# Usage: bench/winviewpaint.sh [BUILD_DIR]   (the Linux build folder; the cross build is build-windows/ beside it)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
windows="$here/../build-windows"
exe="$windows/bench/windows/bench_winviewpaint.exe"
if [ ! -f "$exe" ]; then
  echo "winviewpaint: $exe is not built (make windows); skipped"
  exit 0
fi
command -v xvfb-run >/dev/null || { echo "winviewpaint: xvfb-run missing (apt-get install xvfb xauth)"; exit 1; }
WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all xvfb-run -a -s "-screen 0 1280x1024x24" wine "$exe" 10 || exit 1
history="$windows/bench/windows/bench_winhistorypaint.exe"
[ -f "$history" ] || { echo "winviewpaint: $history is not built (make windows); skipped"; exit 0; }
WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all xvfb-run -a -s "-screen 0 1280x1024x24" wine "$history" 10
