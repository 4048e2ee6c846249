#!/usr/bin/env bash
# Wall time of one K7310 download against three at once (one command, three
# ports), the same image, 115200 baud, simulators that carry bytes no faster
# than the line would (--pace). Three at once should take at most 1.2 times
# one: the ports run side by side, each in its own process.
# Usage: bench/paralleldownload.sh BUILD_DIR   (MAIN_KIB=64 by default)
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

# A total image: MAIN_KIB of seeded bytes for the main processor, 8 KiB for
# each of the others, in their slots.
python3 "$here/support/totalhex.py" "${MAIN_KIB:-64}" > total.hex

# Starts a paced simulator; its port in $port.
start_sim() {
  "$program" sim k7310 --awake --pace --parity E --dump "$1" > "$1.out" 2>&1 &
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

start_sim one
one=$(seconds_of "$program" download k7310 total.hex -p "$port" --baud 115200 --parity E -q)
ports=()
for n in 1 2 3; do
  start_sim "three$n"
  ports+=(-p "$port")
done
three=$(seconds_of "$program" download k7310 total.hex "${ports[@]}" --baud 115200 --parity E -q)
ratio=$(awk -v a="$one" -v b="$three" 'BEGIN { printf "%.2f\n", b / a }')
echo "one download:         ${one} s"
echo "three at once:        ${three} s"
echo "three against one:    ${ratio} (target at most 1.2)"
