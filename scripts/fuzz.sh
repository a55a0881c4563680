#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# each one for SECONDS (default 60), merging the new inputs it finds into its
# corpus under fuzz/corpus/. A crash leaves its input in build-fuzz/crashes/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# FUZZ_JOBS=N runs N targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=${source##*/}
    targets+=("${name%_fuzz.cpp}")
  done
fi
jobs=${FUZZ_JOBS:-1}

scripts/install-deps.sh
build=build-fuzz
echo "== building the fuzz targets in $build/"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVIRON_FUZZ=ON -DTAVIRON_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1; then
  tail -n 40 "$build/build.log"
  exit 1
fi
mkdir -p "$build/crashes"

# Runs one target, then merges what it found into the committed corpus: new
# inputs go to a scratch folder first and the merge keeps only those that
# reach code the corpus did not reach yet (edges alone, not hit counts or
# comparisons), so the committed corpus stays small.
fuzz_one() {
  local name=$1 corpus=fuzz/corpus/$1 found=$build/found/$1 log=$build/$1.log status=0
  rm -rf "$found"
  mkdir -p "$corpus" "$found"
  "$build/fuzz/fuzz_$name" "$found" "$corpus" -max_total_time="$seconds" \
    -max_len=2048 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" >"$log" 2>&1 || status=$?
  "$build/fuzz/fuzz_$name" -merge=1 -use_counters=0 -use_cmp=0 "$corpus" "$found" \
    >>"$log" 2>&1 || true
  local runs added
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  if [ "$status" -ne 0 ]; then
    echo "!! fuzz_$name failed (exit $status); see $log"
    grep -E 'ERROR|property broken|SUMMARY' "$log" | head -n 5
    return 1
  fi
  echo "== fuzz_$name: ${runs:-?} runs in ${seconds}s, ${added:-0} new units," \
       "corpus now $(find "$corpus" -type f | wc -l) inputs"
}

failed=()
running=()
for name in "${targets[@]}"; do
  fuzz_one "$name" &
  running+=("$!:$name")
  if [ ${#running[@]} -ge "$jobs" ]; then
    entry=${running[0]}
    running=("${running[@]:1}")
    wait "${entry%%:*}" || failed+=("${entry#*:}")
  fi
done
for entry in "${running[@]}"; do
  wait "${entry%%:*}" || failed+=("${entry#*:}")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "crashes or broken properties in: ${failed[*]} (inputs in $build/crashes/)" >&2
  exit 1
fi
echo "no crash and no broken property in ${#targets[@]} targets"
