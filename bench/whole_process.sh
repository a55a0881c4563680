#!/usr/bin/env bash
# Whole-process figures of the built door on the sample BBS, each beside its
# target: idle CPU at the main menu (beside a loop that spin-polls the same
# two descriptors), the caller's key-to-echo latency in the line editor,
# start-up from exec to the menu on the line, and the CPU after a hang-up.
#   bench/whole_process.sh            uses build/ (BUILD_DIR=... for another)
# IDLE_SECONDS, KEYS and STARTS change the lengths of the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
idle_seconds=${IDLE_SECONDS:-20}
keys=${KEYS:-1000}
starts=${STARTS:-20}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target taviron taviron-sample bimodem bench_door_timer \
  >/dev/null
timer=$build/bench/bench_door_timer
door=$build/taviron

bbs=$(mktemp -d "${TMPDIR:-/tmp}/taviron-whole-XXXXXX")
trap 'rm -rf "$bbs"' EXIT
"$build/taviron-sample" "$bbs" --remote >/dev/null

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "door: $door"
echo
results=$bbs/results
echo "== start-up ($starts starts)"
"$timer" startup "$door" "$bbs" "$starts" | tee -a "$results"
echo "== key latency ($keys keys in the locator's line editor)"
"$timer" latency "$door" "$bbs" "$keys" | tee -a "$results"
echo "== idle cost (${idle_seconds}s at the main menu, caller connected)"
"$timer" idle "$door" "$bbs" "$idle_seconds" | tee -a "$results"
echo "== after the caller hangs up (${idle_seconds}s)"
"$timer" hangup "$door" "$bbs" "$idle_seconds" | tee -a "$results"

value() { sed -n "s/^RESULT $1 //p" "$results"; }
echo
printf '%-34s %12s %12s %8s\n' figure measured target "of target"
row() {  # name, value, target, unit
  awk -v n="$1" -v v="$2" -v t="$3" -v u="$4" 'BEGIN {
    printf "%-34s %9.4f %-2s %9.4f %-2s %7.1f%%%s\n", n, v, u, t, u, 100 * v / t, (v <= t ? "" : "  MISSED") }'
}
row "idle CPU (% of one core)" "$(value idle_cpu_percent)" 0.5 "%"
row "CPU after hang-up (% of one core)" "$(value hangup_cpu_percent)" 0.5 "%"
row "key to echo, 99th percentile" "$(value key_latency_p99_ms)" 2 "ms"
row "exec to first line byte" "$(value startup_first_byte_ms)" 20 "ms"
row "exec to whole menu on line" "$(value startup_whole_menu_ms)" 20 "ms"
awk -v d="$(value idle_cpu_percent)" -v s="$(value spin_cpu_percent)" 'BEGIN {
  printf "idle door beside the spinning poll (%.2f %% of one core): ratio %.6f\n", s, d / s }'

