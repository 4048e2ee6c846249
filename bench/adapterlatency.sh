#!/usr/bin/env bash
# Wall time of one K7310 download behind a USB adapter whose latency timer is
# 1 ms against one at 16 ms (an FTDI adapter's default): the same image, 115200
# baud, simulators that carry bytes no faster than the line would (--pace) and
# hold their answers as the adapter would (--latency-ms). Every block waits for
# several short answers, each of which waits for the timer.
# Usage: bench/adapterlatency.sh BUILD_DIR   (MAIN_KIB=32 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: $0 BUILD_DIR}
program="$build/cli/qmss"
[ -x "$program" ] || cmake --build "$build" -j2 --target qmss >/dev/null
program=$(cd "$(dirname "$program")" && pwd)/qmss

work=$(mktemp -d)
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A stopped simulator still writes its dump: the folder goes once they end.
  for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export QMSS_INI="$work/none.INI" LC_ALL=C

main_kib=${MAIN_KIB:-32}
# A total image: main_kib of seeded bytes for the main processor, 8 KiB for
# each of the others, in their slots.
python3 "$here/support/totalhex.py" "$main_kib" > total.hex

# Starts a paced simulator behind an adapter of $2 ms; its port in $port.
start_sim() {
  "$program" sim k7310 --awake --pace --parity E --latency-ms "$2" --dump "$1" > "$1.out" 2>&1 &
  sims+=($!)
  for _ in $(seq 50); do
    port=$(sed -n 's/^PORT //p' "$1.out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the simulator printed no port" >&2
  return 1
}

seconds_of() {  # runs the command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>run.err || { cat run.err >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", b - a }'
}

start_sim low 1
low=$(seconds_of "$program" download k7310 total.hex -p "$port" --baud 115200 --parity E -q)
start_sim default 16
default=$(seconds_of "$program" download k7310 total.hex -p "$port" --baud 115200 --parity E -q)
ratio=$(awk -v a="$low" -v b="$default" 'BEGIN { printf "%.2f\n", b / a }')
echo "image:                 $((main_kib + 24)) KiB, 115200 baud 8E1"
echo "latency timer 1 ms:    ${low} s"
echo "latency timer 16 ms:   ${default} s"
echo "16 ms against 1 ms:    ${ratio}"
