#!/usr/bin/env bash
# Counts the door's write() calls to the caller's line (strace) for the main
# menu at start-up, for one page of the area list and for one page of the
# locator, each beside the number of write() calls of the same bytes through
# a 512-byte queue written only when full (the least a 512-byte queue allows).
#   bench/count_writes.sh [DOOR]      uses build/ (BUILD_DIR=... for another)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
door=$(realpath "${1:-$build/taviron}")
command -v strace >/dev/null || { echo "count_writes: strace is not installed"; exit 0; }
cmake --build "$build" -j"$(nproc)" --target taviron-sample bench_door_timer >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/taviron-writes-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/taviron-sample" "$work/bbs" --remote >/dev/null
cat >"$work/traced" <<TRACED
#!/bin/sh
exec strace -D -qq -e trace=openat,read,write -e signal=none -s 200 -o "$work/trace" "$door"
TRACED
chmod +x "$work/traced"
"$build/bench/bench_door_timer" screen "$work/traced" "$work/bbs/door" 1 >/dev/null

# (-D: the door itself is the process the bench starts and stops.)
# The line is the descriptor that opened COM1; reads of the caller's keys
# mark where each screen starts.
awk '
  /openat\(.*COM1"/ { line = $NF + 0 }
  line && $0 ~ "^read\\(" line "," && /"1"/ && stage == "menu" { stage = "areas" }
  line && $0 ~ "^read\\(" line "," && /"\\r"/ && stage == "locator-prompt" { stage = "locator" }
  line && $0 ~ "^read\\(" line "," && /"6"/ && stage == "between" { stage = "locator-prompt" }
  line && $0 ~ "^write\\(" line "," {
    bytes = $NF + 0
    if (stage == "") stage = "menu"
    count[stage]++; total[stage] += bytes
    if (stage == "areas" && /Press <ENTER> to continue/) { stage = "between" }
    if (stage == "locator" && /Press <ENTER> to continue/) { stage = "done" }
  }
  END {
    n = split("menu areas locator", names, " ")
    for (i = 1; i <= n; i++) {
      s = names[i]
      printf "%-8s %4d write() calls, %5d bytes (a queue written only when full: %d)\n",
        s, count[s], total[s], int((total[s] + 511) / 512)
      printf "RESULT writes_%s %d\nRESULT bytes_%s %d\n", s, count[s], s, total[s]
    }
  }' "$work/trace"
