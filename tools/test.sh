#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the whole test suite twice: a normal build, then a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then runs every fuzz target for a
# few seconds (tools/fuzz.sh), then builds the web site and plays it in headless chromium
# (tools/web-test.sh). Leaves the game at build/darkroom.
set -euo pipefail
cd "$(dirname "$0")/.."
# Includes across a forbidden arrow fail here, before anything is built.
bash tools/check-layers.sh
bash tools/install-deps.sh
jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDR_SANITIZE=ON -DDR_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
bash tools/fuzz.sh 8
# The web build, played in a real browser (headless chromium) on a phone's viewport.
bash tools/web-test.sh
echo "All tests passed (normal and sanitizer builds, fuzz targets, the web build in a browser)."
