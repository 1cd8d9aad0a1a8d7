#!/usr/bin/env bash
# Plays the autoplayer over a range of seeds, several at once, and prints one line per seed
# (run, pictures, game seconds) and the count won. Each run has its own store and caches.
# Usage: tools/seeds.sh [FIRST [LAST [JOBS [PROGRAM]]]]   (default 1 20 4 build/darkroom)
set -euo pipefail
cd "$(dirname "$0")/.."
first="${1:-1}" last="${2:-20}" jobs="${3:-4}" program="${4:-build/darkroom}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
run() {
    local seed="$1"
    mkdir -p "$out/$seed"
    XDG_CACHE_HOME="$out/$seed/cache" XDG_DATA_HOME="$out/$seed/data" \
        "$program" --headless --autoplay --seed "$seed" --summary --prefs "$out/$seed/p.db" \
        >"$out/$seed/stdout" 2>"$out/$seed/stderr" || true
    # Each seed's line goes to a file of its own: runs ending together would mix their lines.
    python3 - "$seed" "$out/$seed/stdout" >"$out/$seed/line" <<'PY'
import json, sys
seed, path = sys.argv[1], sys.argv[2]
summary = None
for line in open(path):
    line = line.strip()
    if line.startswith("{"):
        try: summary = json.loads(line)
        except ValueError: pass
if summary is None:
    print(f"{seed:>4}  no summary")
else:
    print(f"{seed:>4}  {summary.get('run', '?'):<8} {summary.get('picturesCollected', '?')}/{summary.get('picturesNeeded', '?')}"
          f"  {summary.get('runTime', 0):7.1f} s")
PY
}
export -f run
export out program
seq "$first" "$last" | xargs -P "$jobs" -I{} bash -c 'run {}'
for seed in $(seq "$first" "$last"); do cat "$out/$seed/line"; done >"$out/table"
cat "$out/table"
echo "won $(grep -c ' won ' "$out/table" || true) of $((last - first + 1))"
