#!/usr/bin/env bash
# The browser test: builds the web site (tools/web.sh), installs the test's own npm packages
# (tests/web, from its lockfile), and plays the site in Debian's chromium, headless, on a phone's
# viewport with touch (tests/web/browser-test.mjs). Screenshots and figures go to
# build-web/browser-test; where the native game is built (build/darkroom), the same autoplayed
# run is timed natively at the same screen size for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
bash tools/web.sh
cd tests/web
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
out="$root/build-web/browser-test"
rm -rf "$out" && mkdir -p "$out"
# The same autoplayed run natively, headless (silent) at the phone's pixel size, once before and
# once after the browser's runs (the machine's load changes over minutes; the figures use both).
native_run() {
  local tmp; tmp="$(mktemp -d)"
  XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" "$root/build/darkroom" --headless --autoplay --seed 19 \
    --size 2379x1071 --prefs "$tmp/prefs.db" --summary | tail -1 >"$1" || true
  rm -rf "$tmp"
}
native=0
[ -x "$root/build/darkroom" ] && native=1
[ $native -eq 1 ] && native_run "$out/native-autoplay-before.json"
status=0
node browser-test.mjs "$root/build-web/site" "$out" || status=$?
if [ $native -eq 1 ]; then
  native_run "$out/native-autoplay.json"
  tmp="$(mktemp -d)"
  # Level1 drawn natively at the phone's pixel size (software GL, an offscreen window), the intro
  # skipped as the browser test skips it.
  printf '3 tap 90.2%% 12.4%%\n' >"$tmp/skip.input"
  SDL_VIDEODRIVER=offscreen XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" "$root/build/darkroom" --scene Level1 \
    --frames 90 --size 2379x1071 --input "$tmp/skip.input" --prefs "$tmp/prefs2.db" --summary 2>/dev/null | tail -1 \
    >"$out/native-level1.json" || true
  rm -rf "$tmp"
  python3 "$root/tools/web/figures.py" "$out" || true
fi
exit $status
