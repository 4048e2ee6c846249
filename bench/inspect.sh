#!/usr/bin/env bash
# The K7310 read channel and link, in three sets of runs:
# 1. Side by side with stm32flash: the main processor's 512 KiB read by
#    `stm32flash -r` and by qmss, on one simulator that carries bytes no
#    faster than the line (--pace, 115200 8N1; stm32flash knows no wake-up
#    word, so the main processor's boot loader is awake). One pass is a verify
#    of an equal device; a backup (qmss read) reads every block until two
#    reads agree. Each is given as a ratio to stm32flash's time.
# 2. A full backup of all four flash memories (704 KiB) and the verify of it
#    at 115200 8E1, paced, each against its line time: the wire time of every
#    byte both ways (per 256-byte block the read command, address, length,
#    their acknowledges and the data).
# 3. Fault runs, unpaced: a backup of the display and Ethernet processors and
#    a download of a small four-part image, each against a simulator that
#    injects 1% each of NACK, drop, noise, split and corrupt; the retries the
#    run logged per fault the simulator injected.
# 4. The round trip of the whole flash (not timed): the backup downloaded
#    into a second device and read back gives the same file.
# INSPECT_BENCH_RUNS=N repeats the side-by-side runs and gives the means.
# Usage: bench/inspect.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
program="$build/cli/qmss"
[ -x "$program" ] || cmake --build "$build" -j2 --target qmss >/dev/null
program=$(cd "$(dirname "$program")" && pwd)/qmss
runs=${INSPECT_BENCH_RUNS:-1}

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

# Starts a simulator with the options given; sets $port and $sim (its pid).
start_sim() {
  local out="sim$((${#sims[@]})).out"
  "$program" sim k7310 "$@" > "$out" 2>&1 &
  sim=$!
  sims+=("$sim")
  port=
  for _ in $(seq 50); do
    port=$(sed -n 's/^PORT //p' "$out" 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the simulator printed no port" >&2; exit 1; }
}

# Ends the simulator $sim (SIGINT writes its --dump files).
stop_sim() {
  kill -INT "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
}

seconds_of() {  # runs the command, prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" > run.out 2>run.err || { cat run.err >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mean() { tr ' ' '\n' | awk 'NF { s += $1; n++ } END { printf "%.1f", s / n }'; }

echo "load before:           $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min; the machine may be shared)"

# --- 1. Side by side with stm32flash ---
if command -v stm32flash >/dev/null 2>&1; then
  st=() pass=() backup=()
  for _ in $(seq "$runs"); do
    # Each on a simulator of its own, all three starting alike with the main
    # processor's boot loader awake: qmss ends with the final reboot, which
    # leaves the main processor asleep, and the next run would pay the
    # wake-up that stm32flash never does.
    start_sim --awake --pace --image flash.bin
    st+=("$(seconds_of stm32flash -m 8n1 -b 115200 -r st.bin -S 0x08000000:524288 "$port")")
    stop_sim
    start_sim --awake --pace --image flash.bin
    backup+=("$(seconds_of "$program" read k7310 -p "$port" --baud 115200 --parity N --processors main -q -o main.hex)")
    stop_sim
    start_sim --awake --pace --image flash.bin
    pass+=("$(seconds_of "$program" verify k7310 main.hex -p "$port" --baud 115200 --parity N -q)")
    stop_sim
  done
  head -c 524288 flash.bin | cmp -s - st.bin || echo "stm32flash read something else than the flash" >&2
  st_s=$(echo "${st[*]}" | mean)
  pass_s=$(echo "${pass[*]}" | mean)
  backup_s=$(echo "${backup[*]}" | mean)
  # 2048 blocks of 256 bytes; 268 bytes on the line each; 10 bits a byte.
  wire_s=$(awk 'BEGIN { printf "%.1f\n", 2048 * 268 * 10 / 115200 }')
  echo "main processor:        524,288 bytes, 115200 baud 8N1, paced, mean of $runs (wire ${wire_s} s)"
  echo "stm32flash -r:         ${st_s} s"
  echo "one pass (verify):     ${pass_s} s, $(ratio "$pass_s" "$st_s") x stm32flash (target 1.05)"
  echo "backup (read):         ${backup_s} s, $(ratio "$backup_s" "$st_s") x stm32flash (target 2.1)"
else
  echo "stm32flash is not installed: the side-by-side runs are left out"
fi

# --- 2. The whole device against its line time ---
start_sim --pace --parity E --image flash.bin
read_s=$(seconds_of "$program" read k7310 -p "$port" --baud 115200 --parity E -q -o backup.hex)
verify_s=$(seconds_of "$program" verify k7310 backup.hex -p "$port" --baud 115200 --parity E -q)
stop_sim
# 2816 blocks of 256 bytes; 268 bytes on the line each; 11 bits a byte. A
# backup reads every block twice.
line_s=$(awk 'BEGIN { printf "%.1f\n", 2816 * 268 * 11 / 115200 }')
data_s=$(awk 'BEGIN { printf "%.1f\n", 720896 * 11 / 115200 }')
echo "flash:                 720,896 bytes (704 KiB), 115200 baud 8E1, paced"
echo "line time of one pass: ${line_s} s (data alone ${data_s} s)"
echo "backup (two passes):   ${read_s} s, $(ratio "$read_s" "$line_s") x line time"
echo "verify (one pass):     ${verify_s} s, $(ratio "$verify_s" "$line_s") x line time"

# --- 3. Fault runs ---
faults=(--nack 0.01 --drop 0.01 --noise 0.01 --split 0.01 --corrupt 0.01)
injected() {  # the faults of the five kinds the simulator's summary counts
  python3 -c '
import json, sys
faults = json.load(open(sys.argv[1]))["faults"]
print(sum(faults[k]["injected"] for k in ("nack", "drop", "noise", "split", "corrupt")))' "$1"
}
retries() { sed -n 's/.*"event":"done".*"retries":\([0-9]*\).*/\1/p' run.out; }

start_sim --image flash.bin --seed 1 "${faults[@]}" --dump faults-read
read_fault_s=$(seconds_of "$program" read k7310 -p "$port" --baud 115200 --processors display,ethernet --json \
                 --timeout 1200 -o faults.hex)
read_retries=$(retries)
stop_sim
read_injected=$(injected faults-read/summary.json)
cmp -s <(head -c 720896 flash.bin | tail -c 196608 | head -c 65536) \
  <(python3 -c '
import sys
data = bytearray(b"\xff" * 0x10000)
upper = 0
for line in open(sys.argv[1]):
    line = line.strip()
    if not line.startswith(":"): continue
    b = bytes.fromhex(line[1:])
    if b[3] == 4: upper = (b[4] << 8) | b[5]
    if b[3] == 0:
        a = (upper << 16) + (b[1] << 8) + b[2]
        if 0x08080000 <= a < 0x08090000: data[a - 0x08080000:a - 0x08080000 + b[0]] = b[4:4 + b[0]]
sys.stdout.buffer.write(data)' faults.hex) || echo "the backup through faults is not the flash" >&2
echo "faults, 1% each:       nack, drop, noise, split, corrupt; unpaced, 115200"
echo "read (128 KiB backup): ${read_fault_s} s, ${read_retries} retries, ${read_injected} faults injected," \
     "$(ratio "$read_retries" "$read_injected") retries per fault (target 1.5)"

# Parts small enough that a verification pass (whose failures add up over the
# part) rarely meets six faults, which restart the run.
python3 -c '
import random
random.seed(9)
def rec(t, addr, payload):
    b = [len(payload), (addr >> 8) & 0xFF, addr & 0xFF, t] + list(payload)
    return ":" + "".join("%02X" % x for x in b) + "%02X" % ((-sum(b)) & 0xFF)
lines = []
for base, size in ((0x08000000, 0x900), (0x08080000, 0x300), (0x08090000, 0x200), (0x080A0000, 0x200)):
    data = bytes(random.randrange(255) for _ in range(size))
    lines.append(rec(4, 0, bytes([base >> 24, (base >> 16) & 0xFF])))
    for i in range(0, size, 16):
        lines.append(rec(0, (base + i) & 0xFFFF, data[i:i + 16]))
lines.append(rec(1, 0, b""))
open("small.hex", "w").write("\r\n".join(lines) + "\r\n")'
dl_s=() dl_retries=0 dl_injected=0
for seed in 1 2 3; do
  start_sim --seed "$seed" "${faults[@]}" --dump "faults-download$seed"
  dl_s+=("$(seconds_of "$program" download k7310 small.hex -p "$port" --baud 115200 --json --timeout 1200)")
  dl_retries=$((dl_retries + $(retries)))
  stop_sim
  dl_injected=$((dl_injected + $(injected "faults-download$seed/summary.json")))
done
echo "download (4,096 bytes, 4 parts, seeds 1-3): ${dl_s[*]} s, ${dl_retries} retries, ${dl_injected} faults" \
     "injected, $(ratio "$dl_retries" "$dl_injected") retries per fault (target 1.5)"
echo "load after:            $(cut -d' ' -f1-3 /proc/loadavg)"

# --- 4. Round trip ---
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
