#!/usr/bin/env bash
# The playtest report: the autoplayer plays a level over a range of seeds for each chosen
# setting (several runs at once), each run with its own fresh store, caches and per-frame
# trace (darkroom --trace), and tools/playtest_report.py prints one table per setting.
#
# Usage: tools/playtest.sh [SEEDS] [--level N] [--enemies N] [--difficulty N] [--jobs J]
#                          [--program PATH] [--keep DIR]
#   SEEDS         a seed, FIRST-LAST or a comma list (default 1-40)
#   --level N     the menu's level by its place in the list: 0 the Archive (default), 1 by night
#   --enemies N   the enemy set: 0 the Stalker, 1 the Twins (default: both)
#   --difficulty N  0 Easy, 1 Normal, 2 Hard (default: all three)
#   --jobs J      runs at once (default: the cores, at most 8)
#   --program P   the game (default build/darkroom)
#   --keep DIR    keep each run's trace and summary in DIR/<setting>/<seed>.* (default: removed)
#
# The bot chooses the setting in the menu as a player does (darkroom --autoplay-setup) and buys a
# locked one with XP the prepared store holds. Every figure the report prints is defined in the
# header of tools/playtest_report.py and computed from the traces, never from log text.
set -euo pipefail
cd "$(dirname "$0")/.."

seeds="1-40" level=0 enemies="0 1" difficulties="0 1 2" program="build/darkroom" keep=""
jobs="$(nproc)"; [ "$jobs" -gt 8 ] && jobs=8
number() { [[ "$2" =~ ^[0-9]+$ ]] || { echo "playtest: $1 needs a whole number, not '$2'" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
    case "$1" in
        --level) number "$1" "${2-}"; level="$2"; shift 2 ;;
        --enemies) number "$1" "${2-}"; enemies="$2"; shift 2 ;;
        --difficulty) number "$1" "${2-}"; difficulties="$2"; shift 2 ;;
        --jobs) number "$1" "${2-}"; jobs="$2"; shift 2 ;;
        --program) program="${2:?--program needs a path}"; shift 2 ;;
        --keep) keep="${2:?--keep needs a folder}"; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "playtest: unknown option '$1'" >&2; exit 2 ;;
        *) seeds="$1"; shift ;;
    esac
done
[ -x "$program" ] || { echo "playtest: no game at '$program' (build it first, or give --program)" >&2; exit 2; }
seed_list="$(python3 - "$seeds" <<'PY'
import re, sys
out = []
for part in sys.argv[1].split(","):
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", part.strip())
    if not m or (m.group(2) and int(m.group(2)) < int(m.group(1))):
        sys.exit(f"playtest: SEEDS needs a seed, FIRST-LAST or a comma list, not '{sys.argv[1]}'")
    out += range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1)
print(" ".join(map(str, out)))
PY
)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="${keep:-$work/runs}"
mkdir -p "$out"

run() { # SETTING_DIR LEVEL ENEMIES DIFFICULTY SEED
    local dir="$1" seed="$5"
    local home="$work/home/$(basename "$dir")-$seed"
    mkdir -p "$home" "$dir"
    # A store holding enough XP to buy any locked choice (the store's own format: a prefs table
    # of key, type 0 for a whole number, value, marked with the game's application id).
    python3 - "$home/p.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("CREATE TABLE prefs(key BLOB NOT NULL PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                 "PRAGMA application_id=%d; PRAGMA user_version=1;" % 0x44526B50)
db.execute("INSERT INTO prefs VALUES (?, 0, ?)", (b"XP", 100000))
db.commit()
PY
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" \
        "$PROGRAM" --headless --autoplay --autoplay-setup "$2,$3,$4" --seed "$seed" --frames 72000 \
        --summary --prefs "$home/p.db" --trace "$dir/$seed.trace" >"$dir/$seed.out" 2>"$dir/$seed.err" || true
    grep '^{' "$dir/$seed.out" | tail -1 >"$dir/$seed.summary" || true
    rm -rf "$home"
}
export -f run
export work PROGRAM="$program"

for e in $enemies; do
    for d in $difficulties; do
        name="level$level-enemies$e-difficulty$d"
        for s in $seed_list; do echo "$out/$name $level $e $d $s"; done
    done
done | xargs -P "$jobs" -L 1 bash -c 'run "$@"' _

settings=()
for e in $enemies; do
    for d in $difficulties; do settings+=("$out/level$level-enemies$e-difficulty$d"); done
done
python3 tools/playtest_report.py "${settings[@]}"
