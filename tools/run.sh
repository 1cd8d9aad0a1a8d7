#!/usr/bin/env bash
# Sets up (Debian packages, build) and runs the game: a window where there is a display; where
# there is none, the game plays one whole run by itself, headless (the autoplayer, from the menu
# through the level and back), and prints the run's summary. Extra arguments go to darkroom.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target darkroom -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/darkroom "$@"
else
  echo "No display found: the game plays one run by itself, headless (--autoplay), then prints its summary."
  # A store of its own, so the demo starts like a first launch and leaves the player's progress alone;
  # at most 30 minutes of game time.
  prefs_dir="$(mktemp -d)"
  trap 'rm -rf "$prefs_dir"' EXIT
  build/darkroom --headless --autoplay --summary --frames 108000 --prefs "$prefs_dir/prefs.db" "$@"
fi
