#!/usr/bin/env bash
# N doors at the main menu on one host, beside N minimal programs in the same
# run: PSS per program and in all, CPU of all over 30 s idle, and the
# start-up of the Nth.
#   bench/nodes.sh N          uses build/ (BUILD_DIR=... for another; DOOR=... for
#                             another build of the door beside the same tools)
# Each door gets a sample board of its own (its own directory, node number,
# drop file DORINFO<node>.DEF, line and console). IDLE_SECONDS changes the idle time;
# HEADLESS=1 starts every program without a terminal (as under a host).
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:?usage: bench/nodes.sh N}
build=${BUILD_DIR:-build}
idle_seconds=${IDLE_SECONDS:-30}
door=${DOOR:-$build/taviron}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target taviron taviron-sample bench_door_timer bench_nodes \
  >/dev/null

root=$(mktemp -d "${TMPDIR:-/tmp}/taviron-nodes-XXXXXX")
trap 'rm -rf "$root"' EXIT
for node in $(seq 1 "$count"); do
  board=$root/node$node
  "$build/taviron-sample" "$board" --remote >/dev/null
  # The node number is the value after the transfer program's log in TAVIRON.CFG.
  awk -v node="$node" 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
    after_log { $0 = node; after_log = 0 } /BIMODEM\.LOG$/ { after_log = 1 } { print }' \
    "$board/door/TAVIRON.CFG" >"$board/door/TAVIRON.CFG.new"
  mv "$board/door/TAVIRON.CFG.new" "$board/door/TAVIRON.CFG"
  if [ "$node" != 1 ]; then mv "$board/c/BBS/DORINFO1.DEF" "$board/c/BBS/DORINFO$node.DEF"; fi
done
bench/build_minimal.sh "$build" "$root/node1/door"

echo "machine: $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== $count doors, then $count minimal programs, ${idle_seconds}s idle each"
results=$root/results
ulimit -n 4096 2>/dev/null || true
"$build/bench/bench_nodes" "$count" "$door" "$build/bench/minimal_door" "$root" \
  "$idle_seconds" ${HEADLESS:+headless} | tee "$results"
