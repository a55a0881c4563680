#!/usr/bin/env bash
# Whole-process figures of the built door on the sample BBS, each beside its
# reference in the same run: start-up beside the minimal reference program,
# the caller's key-to-echo latency (three runs) beside the pseudo-terminal's
# own round trip, a full page of the area list and of the locator beside a
# replay of the same bytes, idle CPU and memory at the main menu (beside a
# loop that spin-polls the same two descriptors), the CPU after a hang-up,
# and (with strace) the write() calls to the line per screen.
#   bench/whole_process.sh            uses build/ (BUILD_DIR=... for another)
# IDLE_SECONDS, KEYS, STARTS and PAGES change the lengths of the runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
idle_seconds=${IDLE_SECONDS:-20}
keys=${KEYS:-1000}
starts=${STARTS:-20}
pages=${PAGES:-10}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target taviron taviron-sample bimodem bench_door_timer \
  >/dev/null
timer=$build/bench/bench_door_timer
door=$build/taviron

bbs=$(mktemp -d "${TMPDIR:-/tmp}/taviron-whole-XXXXXX")
trap 'rm -rf "$bbs"' EXIT
"$build/taviron-sample" "$bbs/board" --remote >/dev/null
# The screen figures replace the board's areas: they get a board of their own.
"$build/taviron-sample" "$bbs/pages" --remote >/dev/null
bench/build_minimal.sh "$build" "$bbs/board/door"
minimal=$build/bench/minimal_door

echo "machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "door: $door"
echo
results=$bbs/results
echo "== start-up ($starts starts, interleaved with as many of the minimal program)"
"$timer" startup "$door" "$bbs/board/door" "$starts" "$minimal" | tee -a "$results"
for run in 1 2 3; do
  echo "== key latency, run $run ($keys keys in the locator's line editor)"
  "$timer" latency "$door" "$bbs/board/door" "$keys" | sed "s/^RESULT \([a-z0-9_]*\)/RESULT \1_run$run/" |
    tee -a "$results"
done
echo "== a full page of the area list and of the locator ($pages of each)"
"$timer" screen "$door" "$bbs/pages/door" "$pages" | tee -a "$results"
echo "== idle cost (${idle_seconds}s at the main menu, caller connected)"
"$timer" idle "$door" "$bbs/board/door" "$idle_seconds" | tee -a "$results"
echo "== after the caller hangs up (${idle_seconds}s)"
"$timer" hangup "$door" "$bbs/board/door" "$idle_seconds" | tee -a "$results"
echo "== write() calls to the line"
BUILD_DIR=$build bench/count_writes.sh "$door" | tee -a "$results"

value() { sed -n "s/^RESULT $1 //p" "$results"; }
echo
printf '%-40s %12s %12s %8s\n' figure measured target "of target"
row() {  # name, value, target, unit
  [ -n "$2" ] || return 0
  awk -v n="$1" -v v="$2" -v t="$3" -v u="$4" 'BEGIN {
    printf "%-40s %9.4f %-2s %9.4f %-2s %7.1f%%%s\n", n, v, u, t, u, 100 * v / t, (v <= t ? "" : "  MISSED") }'
}
row "idle CPU (% of one core)" "$(value idle_cpu_percent)" 0.5 "%"
row "CPU after hang-up (% of one core)" "$(value hangup_cpu_percent)" 0.5 "%"
for run in 1 2 3; do
  row "key to echo p99, run $run" "$(value key_latency_p99_ms_run$run)" 1 "ms"
done
row "anonymous PSS at the menu" "$(value idle_pss_anon_kb)" 600 "kB"
row "exec to first line byte / minimal" "$(value startup_first_byte_ratio)" 2.5 "x"
row "area list page, key to last byte / replay" "$(value area_list_page_key_ratio)" 1.5 "x"
row "area list page, first to last / replay" "$(value area_list_page_line_ratio)" 1.5 "x"
row "locator page, key to last byte / replay" "$(value locator_page_key_ratio)" 1.5 "x"
row "locator page, first to last / replay" "$(value locator_page_line_ratio)" 1.5 "x"
awk -v d="$(value idle_cpu_percent)" -v s="$(value spin_cpu_percent)" 'BEGIN {
  printf "idle door beside the spinning poll (%.2f %% of one core): ratio %.6f\n", s, d / s }'
