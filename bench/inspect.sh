#!/usr/bin/env bash
# Wall time of a full K7310 backup (qmss read: all four flash memories, 704
# KiB) and of the verify of that backup, at 115200 baud against a simulator
# that carries bytes no faster than the line would (--pace, 8E1), each set
# against its line time: the wire time of every byte both ways (per 256-byte
# block the read command, address, length, their acknowledges and the data).
# Then the round trip: that backup downloaded into a second device and read
# back gives the same file.
# Usage: bench/inspect.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
program="$build/cli/qmss"
[ -x "$program" ] || cmake --build "$build" -j2 --target qmss >/dev/null
program=$(cd "$(dirname "$program")" && pwd)/qmss

work=$(mktemp -d)
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${sims[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export QMSS_INI="$work/none.INI" LC_ALL=C

# Every byte of the four flash memories seeded, none 0xFF at the end of a part.
python3 -c '
import random, sys
random.seed(5)
data = bytearray(random.randrange(255) for _ in range(0xB0000))
sys.stdout.buffer.write(data)' > flash.bin

"$program" sim k7310 --pace --parity E --image flash.bin > sim.out 2>&1 &
sims+=($!)
port=
for _ in $(seq 50); do
  port=$(sed -n 's/^PORT //p' sim.out)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the simulator printed no port" >&2; exit 1; }

seconds_of() {  # runs the command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>run.err || { cat run.err >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", b - a }'
}

read_s=$(seconds_of "$program" read k7310 -p "$port" --baud 115200 --parity E -q -o backup.hex)
verify_s=$(seconds_of "$program" verify k7310 backup.hex -p "$port" --baud 115200 --parity E -q)
# 2816 blocks of 256 bytes; 268 bytes on the line each; 11 bits a byte.
line_s=$(awk 'BEGIN { printf "%.1f\n", 2816 * 268 * 11 / 115200 }')
data_s=$(awk 'BEGIN { printf "%.1f\n", 720896 * 11 / 115200 }')
echo "flash:                 720,896 bytes (704 KiB), 115200 baud 8E1, paced"
echo "line time:             ${line_s} s (data alone ${data_s} s)"
echo "read:                  ${read_s} s, $(awk -v a="$read_s" -v b="$line_s" 'BEGIN { printf "%.2f", a / b }') x line time"
echo "verify:                ${verify_s} s, $(awk -v a="$verify_s" -v b="$line_s" 'BEGIN { printf "%.2f", a / b }') x line time"

# The round trip of the whole flash: the backup downloaded into a second
# device and read back gives the same file, and that device's flash is then
# the first one's byte for byte. Not paced: this checks, it does not time.
"$program" sim k7310 --dump roundtrip > sim2.out 2>&1 &
second=$!
sims+=($second)
port2=
for _ in $(seq 50); do
  port2=$(sed -n 's/^PORT //p' sim2.out)
  [ -n "$port2" ] && break
  sleep 0.1
done
[ -n "$port2" ] || { echo "the second simulator printed no port" >&2; exit 1; }
download_s=$(seconds_of "$program" download k7310 backup.hex -p "$port2" --baud 115200 -q)
reread_s=$(seconds_of "$program" read k7310 -p "$port2" --baud 115200 -q -o backup2.hex)
kill -INT "$second" && wait "$second" || true
cmp -s backup.hex backup2.hex || { echo "round trip: the second backup differs from the first" >&2; exit 1; }
cat roundtrip/main.bin roundtrip/display.bin roundtrip/lccomm.bin roundtrip/ethernet.bin | cmp -s - flash.bin ||
  { echo "round trip: the second device's flash is not the first one's" >&2; exit 1; }
echo "round trip (not paced): download ${download_s} s, read again ${reread_s} s, equal files"
