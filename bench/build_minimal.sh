#!/usr/bin/env bash
# Builds the minimal reference program of the whole-process figures:
#   bench/build_minimal.sh BUILD_DIR DOOR_DIR
# captures the door's first menu bytes in DOOR_DIR (a sample BBS's door
# directory), puts them into a header and compiles bench/minimal_door.c
# with them to BUILD_DIR/bench/minimal_door.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
door_dir=$2
out=$build/bench/minimal
mkdir -p "$out"
"$build/bench/bench_door_timer" capture "$build/taviron" "$door_dir" "$out/menu.bin" >/dev/null
{
  echo "/* The door's first menu bytes, captured by bench/build_minimal.sh. */"
  echo "static const char kMenuBytes[] = {"
  od -An -v -tx1 "$out/menu.bin" | sed -e 's/ \([0-9a-f][0-9a-f]\)/0x\1,/g'
  echo "};"
} >"$out/menu_bytes.h"
cc -O2 -Wall -Wextra -I"$out" -o "$build/bench/minimal_door" bench/minimal_door.c
echo "minimal program: $build/bench/minimal_door ($(stat -c %s "$out/menu.bin") menu bytes)"
