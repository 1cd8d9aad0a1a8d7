#!/usr/bin/env bash
# Renders the menu's preview pictures from the game itself: each shot file in tools/previews
# (the format is in app/PreviewShot.h) becomes assets/sprites/<its name>.png, a still of the level
# taken headless and offscreen through a camera at a level marker, with posed enemies in the
# player's flashlight. Run it again after the level, its lighting or an enemy model changes; the
# pictures are committed.
#
#   bash tools/make_previews.sh [SHOT.json ...]     (default: every shot; needs build/darkroom)
#
# 512x320 (16:10) is about the largest the setup window shows them (a 2400x1080 phone), so the
# smaller screens only ever scale a preview down.
#
# With no arguments it also takes the intros' photographs of the buildings: each shot
# tools/photos/intro_photo*.json (intro_photo.json: the Archive; intro_photo_ward.json: the
# Ward) at 640x400, aged into an old print by tools/make_pictures.py (--old-photo) as
# assets/sprites/<its name>.png; and the main menu's backdrop, the shot in
# tools/photos/menu_backdrop.json at 1024x576 (16:9; the menu scales it to cover wider screens)
# as assets/sprites/menu_backdrop.png.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
game="$here/build/darkroom"
[ -x "$game" ] || { echo "make_previews.sh: build the game first ($game is missing)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

shots=("$@")
photo=0
[ ${#shots[@]} -gt 0 ] || { shots=("$here"/tools/previews/*.json); photo=1; }

render() { # SHOT: one headless run into the sprites folder
    local shot="$1" name
    name="$(basename "$shot" .json)"
    if ! "$game" --headless --seed 1 --size 512x320 --prefs "$work/$name.db" --preview "$shot" \
        --screenshot "$here/assets/sprites/$name.png" > "$work/$name.log" 2>&1; then
        echo "make_previews.sh: $name failed:" >&2; tail -5 "$work/$name.log" >&2; return 1
    fi
    echo "assets/sprites/$name.png"
}

# The shots are independent: two at a time keeps a shared machine usable.
status=0
pids=()
for shot in "${shots[@]}"; do
    render "$shot" & pids+=($!)
    if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

if [ $photo = 1 ]; then
    for shot in "$here"/tools/photos/intro_photo*.json; do
        name="$(basename "$shot" .json)"
        if "$game" --headless --seed 1 --size 640x400 --prefs "$work/$name.db" --preview "$shot" \
            --screenshot "$work/$name.png" > "$work/$name.log" 2>&1; then
            python3 "$here/tools/make_pictures.py" --old-photo "$work/$name.png" "$here/assets/sprites/$name.png" || status=1
        else
            echo "make_previews.sh: the intro's photograph $name failed:" >&2; tail -5 "$work/$name.log" >&2; status=1
        fi
    done
    if ! "$game" --headless --seed 1 --size 1024x576 --prefs "$work/backdrop.db" --preview "$here/tools/photos/menu_backdrop.json" \
        --screenshot "$here/assets/sprites/menu_backdrop.png" > "$work/backdrop.log" 2>&1; then
        echo "make_previews.sh: the menu's backdrop failed:" >&2; tail -5 "$work/backdrop.log" >&2; status=1
    fi
fi
exit $status
