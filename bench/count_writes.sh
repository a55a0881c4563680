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
trap '[ -n "${KEEP_TRACE:-}" ] && cp "$work/trace" "$KEEP_TRACE"; rm -rf "$work"' EXIT
"$build/taviron-sample" "$work/bbs" --remote >/dev/null
cat >"$work/traced" <<TRACED
#!/bin/sh
exec strace -D -qq -e trace=openat,read,write -e signal=none -s 200 -o "$work/trace" "$door"
TRACED
chmod +x "$work/traced"
"$build/bench/bench_door_timer" screen "$work/traced" "$work/bbs/door" 1 >/dev/null

# (-D: the door itself is the process the bench starts and stops.)
# The line is the descriptor that opened COM1; the caller's keys read from it
# mark where each screen starts: "1" the area list, Space ends it, "6" the
# locator's prompt, Return its first page, Space ends that. Writes to
# descriptor 1 are the sysop's terminal.
awk '
  function key(k) { return $0 ~ "^read\\(" line ", \"" k "\"" }
  /openat\(.*COM1"/ { line = $NF + 0 }
  line && stage == "" { stage = "menu" }
  line && stage == "menu" && key("1") { stage = "areas" }
  line && stage == "areas" && key(" ") { stage = "between" }
  line && stage == "between" && key("6") { stage = "prompt" }
  line && stage == "prompt" && key("\\\\r") { stage = "locator" }
  line && stage == "locator" && key(" ") { stage = "done" }
  line && $0 ~ "^write\\(" line "," { count[stage]++; total[stage] += $NF + 0 }
  line && /^write\(1,/ { console[stage]++ }
  END {
    n = split("menu areas locator", names, " ")
    for (i = 1; i <= n; i++) {
      s = names[i]
      printf "%-8s %4d write() calls, %5d bytes (a queue written only when full: %d); console %d write() calls\n",
        s, count[s], total[s], int((total[s] + 511) / 512), console[s]
      printf "RESULT writes_%s %d\nRESULT bytes_%s %d\nRESULT console_writes_%s %d\n", s, count[s], s, total[s], s, console[s]
    }
  }' "$work/trace"
