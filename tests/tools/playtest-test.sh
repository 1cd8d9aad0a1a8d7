#!/usr/bin/env bash
# tools/playtest.sh end to end on one seed of a setting that must be bought (the Twins): the
# prepared store is taken, the bot buys and plays, and the report counts the run.
# Usage: playtest-test.sh DARKROOM
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
program="$1"
keep="$(mktemp -d)"
trap 'rm -rf "$keep"' EXIT
out="$("$here/tools/playtest.sh" 3 --enemies 1 --difficulty 2 --jobs 1 --program "$program" --keep "$keep")"
echo "$out"
fail() { echo "FAIL: $1"; exit 1; }
summary="$keep/level0-enemies1-difficulty2/3.summary"
[ -s "$summary" ] || fail "no summary line"
python3 - "$summary" <<'PY' || fail "the run did not play the level to its end"
import json, sys
s = json.load(open(sys.argv[1]))
assert s.get("runScene") == "Level1" and s.get("run") in ("won", "dead"), s
PY
grep -q "could not be used" "$keep/level0-enemies1-difficulty2/3.out" && fail "the prepared store was refused" || true
grep -qE '^  runs +1$' <<<"$out" || fail "the table does not count the run"
grep -qE '^  stuck +0 ' <<<"$out" || fail "the run counted as stuck"
"$here/tools/playtest.sh" 1 --difficulty x >/dev/null 2>&1 && fail "a bad --difficulty was taken"
echo "1 passed, 0 failed"
