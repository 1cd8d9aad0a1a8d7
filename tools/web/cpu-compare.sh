#!/usr/bin/env bash
# The CPU side, browser against native, on a shared machine: ROUNDS rounds (default 3), each the
# autoplayed seed 19 run natively (headless, silent), in the browser without Web Audio (the same
# work) and with it, one after the other; prints each run's median of 240-frame blocks and the
# ratios of the best (least disturbed) of each. Needs build/darkroom and build-web/site.
#
#   bash tools/web/cpu-compare.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-3}"
root="$PWD"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for i in $(seq "$rounds"); do
  XDG_CACHE_HOME="$tmp/cache" XDG_DATA_HOME="$tmp/data" build/darkroom --headless --autoplay --seed 19 --size 2379x1071 \
    --prefs "$tmp/prefs$i.db" --summary | tail -1 | python3 -c 'import json,sys; f=json.load(sys.stdin)["frameMs"]; print("native", f["mean"], f["blockMedian"])'
  (cd tests/web && node cpu.mjs "$root/build-web/site" silent) | python3 -c 'import json,sys; j=json.load(sys.stdin); print("silent", j["mean"], j["blockMedian"])'
  (cd tests/web && node cpu.mjs "$root/build-web/site") | python3 -c 'import json,sys; j=json.load(sys.stdin); print("webaudio", j["mean"], j["blockMedian"])'
done | tee "$tmp/runs"
python3 - "$tmp/runs" <<'PY'
import sys
best = {}
for line in open(sys.argv[1]):
    kind, mean, block = line.split()
    best[kind] = min(best.get(kind, 1e9), float(block))
n = best["native"]
print(f"best block medians: native {n:.4f} ms, browser silent {best['silent']:.4f} ms ({best['silent'] / n:.2f}x), "
      f"browser with Web Audio {best['webaudio']:.4f} ms ({best['webaudio'] / n:.2f}x)")
PY
