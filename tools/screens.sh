#!/usr/bin/env bash
# Writes every screen a player meets, at a desktop, a wide phone and a small phone size, into one
# folder for review: the menu's windows, loading, the intro, the level by day and night, pause,
# game over, win, and the enemy-eyes and security-camera views.
#
#   bash tools/screens.sh [FOLDER]       (default build/screens; needs build/darkroom)
#
# Each screen is a headless run from a fixed seed and recorded input; taps are placed from the
# layout (anchor and offset in 1280x720 units, scaled the way the canvas scales), so the same
# buttons are hit at every size.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
game="$here/build/darkroom"
out="${1:-$here/build/screens}"
[ -x "$game" ] || { echo "screens.sh: build the game first ($game is missing)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

W=0 H=0
# Pixel position (origin bottom-left) of a point anchored at (AX, AY) of the screen, offset by
# (OX, OY) layout units: the canvas scales by sqrt(W/1280 * H/720).
at() { awk -v w="$W" -v h="$H" -v ax="$1" -v ay="$2" -v ox="$3" -v oy="$4" \
    'BEGIN { s = sqrt(w / 1280 * h / 720); printf "%d %d", ax * w + ox * s, ay * h + oy * s }'; }

shot() { # NAME PREFS ARGS... : one headless run, its last frame kept
    local name="$1" prefs="$2"; shift 2
    if ! "$game" --headless --size "${W}x${H}" --prefs "$prefs" --screenshot "$out/${name}_${W}x${H}.png" "$@" \
        > "$work/$name.log" 2>&1; then
        echo "screens.sh: $name at ${W}x${H} failed:" >&2; tail -5 "$work/$name.log" >&2; return 1
    fi
    echo "$out/${name}_${W}x${H}.png"
}

# A finished, lost run for the result window: the recorded catch, once, at the size it was made at,
# stopped just after the game-over panel's Exit booked it (before the menu takes the result).
"$game" --headless --scene Level1 --seed 1 --input "$here/tests/inputs/caught.input" --frames 2403 --prefs "$work/lost.db" \
    > "$work/lost.log" 2>&1 || { echo "screens.sh: the caught run failed" >&2; tail -5 "$work/lost.log" >&2; exit 1; }

for size in 1280x720 2400x1080 640x360; do
    W="${size%x*}" H="${size#*x}"
    rm -f "$work"/p.db*
    skip="$(at 1 0 -140 80)"     # CutscenePanel/Skip
    pause="$(at 1 1 -70 -70)"    # HUD/Pause

    printf '30 quit\n' > "$work/menu.input"
    shot menu-start "$work/p.db" --scene Start --input "$work/menu.input"
    printf '10 tap %s\n40 quit\n' "$(at 0.5 0.5 0 40)" > "$work/setup.input"
    shot menu-setup "$work/p.db" --scene Start --input "$work/setup.input"
    printf '10 tap %s\n40 quit\n' "$(at 0.5 0.5 0 -60)" > "$work/settings.input"
    shot menu-settings "$work/p.db" --scene Start --input "$work/settings.input"
    cp "$work/lost.db" "$work/result.db"
    shot menu-result "$work/result.db" --scene MainMenu --frames 30
    rm -f "$work"/result.db*

    shot loading "$work/p.db" --scene Loading --frames 1
    shot intro "$work/p.db" --scene Level1 --seed 1 --frames 120

    # Skip the intro, walk north into the corridor and look around.
    printf '5 tap %s\n80 axis Vertical 1\n300 axis Vertical 0\n300 axis "Mouse X" 2\n330 axis "Mouse X" 0\n400 quit\n' \
        "$skip" > "$work/walk.input"
    shot level "$work/p.db" --scene Level1 --seed 1 --input "$work/walk.input"
    shot level-night "$work/p.db" --scene Level1Night --seed 1 --input "$work/walk.input"

    printf '5 tap %s\n120 tap %s\n160 quit\n' "$skip" "$pause" > "$work/pause.input"
    shot pause "$work/p.db" --scene Level1 --seed 1 --input "$work/pause.input"

    # The recorded catch with the skip tap moved for this size, stopped once the panel is up.
    sed "s/^5 \+tap [0-9]* [0-9]*/5 tap $skip/" "$here/tests/inputs/caught.input" > "$work/caught.input"
    shot game-over "$work/p.db" --scene Level1 --seed 1 --input "$work/caught.input" --frames 2390

    # The autoplayer wins seed 4 (tests/inputs/win.input is its record at 1280x720); stopped two
    # frames before it taps the win panel's Exit.
    exit_frame="$(awk '$2 == "tap" { f = $1 } END { print f }' "$here/tests/inputs/win.input")"
    shot win "$work/p.db" --scene Start --seed 4 --autoplay --frames "$((exit_frame - 2))"
done
echo "screens.sh: written to $out"
