#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp: clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for a bounded time, starting from its
# committed seeds in fuzz/corpus/<target>/ (copied, so the committed corpus stays as it is).
# Prints executions, seconds and findings per target; fails on any finding. A crashing input is
# kept in build-fuzz/findings/ and belongs in a named row of a regression test.
#   bash tools/fuzz.sh [SECONDS_PER_TARGET]   (default 8)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-8}"
jobs="$(nproc)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDR_FUZZ=ON \
  -DDR_BENCH=OFF >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
findings_dir="build-fuzz/findings"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings_dir"
failed=0
printf '%-16s %12s %8s %9s\n' target executions seconds findings
for t in "${targets[@]}"; do
  name="${t%_fuzz}"
  mkdir -p "$work/$name"
  cp fuzz/corpus/"$name"/* "$work/$name"/
  log="$work/$name.log"
  start=$(date +%s)
  rc=0
  # Each target in its own temporary folder: nothing it does lands in the user's folders.
  (cd "$work" && TMPDIR="$work" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$OLDPWD/build-fuzz/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$OLDPWD/$findings_dir/$name-" "$work/$name") >"$log" 2>&1 || rc=$?
  elapsed=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  found=0
  [ "$rc" -ne 0 ] && found=1
  printf '%-16s %12s %8s %9s\n' "$name" "$execs" "$elapsed" "$found"
  if [ "$rc" -ne 0 ]; then
    failed=1
    echo "---- $name failed (exit $rc); the last lines of its log:"
    tail -n 40 "$log"
  fi
done
[ "$failed" -eq 0 ] || { echo "Fuzzing found a fault (inputs in $findings_dir/)."; exit 1; }
echo "Fuzzing found nothing."
