#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the game: a window where there is a display,
# a headless run of the start scene where there is none. Extra arguments go to darkroom.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target darkroom -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/darkroom "$@"
else
  echo "No display found: running the game headless for 600 frames."
  exec build/darkroom --headless --frames 600 --summary "$@"
fi
