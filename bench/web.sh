#!/usr/bin/env bash
# The web page of taviron-telnetd --web in headless chromium, in one run:
# page load to the door's menu drawn beside a plain telnet caller's menu,
# and a ZMODEM download saved by the page beside rz over plain telnet
# (bench_telnet transfer, the same file size, the same adapter).
#   bench/web.sh [BUILD_DIR] [MB] [LOADS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
mb=${2:-20}
loads=${3:-20}
echo "== page load to menu ($loads loads)"
node "$here/web_bench.cjs" page "$build" "$loads"
echo "== download of $mb MB: the page (zmodem.js) and rz over telnet"
node "$here/web_bench.cjs" transfer "$build" "$mb"
"$build/bench/bench_telnet" transfer "$build" "$mb"
