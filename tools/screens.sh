#!/usr/bin/env bash
# Writes every screen a player meets, at a desktop, a wide phone and a small phone size, into one
# folder for review: the menu's windows, loading, the intro, the level by day and night, pause,
# game over, win, the enemy-eyes and security-camera views, the enemies' faces up close, and the
# menu's windows once more on an old phone's 800x480; and up close, each prop and the picture card
# at arm's length, a still of each room, and a picture paper being read (also at 800x480).
#
#   bash tools/screens.sh [FOLDER]       (default build/screens; needs build/darkroom)
#   SCREENS_JOBS=N bash tools/screens.sh  (runs at once; default 4)
#
# Each screen is a headless run from a fixed seed and recorded input; taps are placed from the
# layout (anchor and offset in 1280x720 units, scaled the way the canvas scales), so the same
# buttons are hit at every size. A run draws only its last frames (--draw-last): the frames
# before only move the game on, so a long run costs what its game logic costs, at any size.
# The two special views start from a copy of the assets with a review scene: Level1 with one eye
# pill in hand and a security computer just ahead of the player's start.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
game="$here/build/darkroom"
out="${1:-$here/build/screens}"
jobs="${SCREENS_JOBS:-4}"
[ -x "$game" ] || { echo "screens.sh: build the game first ($game is missing)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The review scene for the special views, beside the shipped scenes in a copy of the assets.
cp -r "$here/assets" "$work/assets"
cat > "$work/assets/scenes/ReviewViews.json" <<'EOF'
{
  "base": "scenes/Level1.json",
  "overrides": { "GameController": { "GameControll": { "m_eyesCount": 1 } } },
  "objects": [
    { "name": "ReviewComputer", "tag": "Interact",
      "components": [
        { "class": "BoxCollider", "fields": { "center": [0, 1.5, 0], "size": [1.2, 3, 0.4] } },
        { "class": "SecurityComputer" },
        { "class": "PlaceAtMarker", "fields": { "marker": "player_start", "offset": [0, 0, 1.2] } }
      ] }
  ]
}
EOF

# Up close: a picture paper just ahead of the player's start, to be taken and read and, in a
# still, held at arm's length; each prop at arm's length in its own light (darkroom --preview,
# shot files below); one still of each room, to tell which room it is from the picture alone.
cat > "$work/assets/scenes/ReviewPaper.json" <<'EOF'
{
  "base": "scenes/Level1.json",
  "objects": [
    { "name": "ReviewPaper", "template": "templates/items/Picture1.json", "rotation": [-90, 0, 0],
      "components": [
        { "class": "PlaceAtMarker", "fields": { "marker": "player_start", "offset": [0, -1.1, 1.7], "keepRotation": true } }
      ] }
  ]
}
EOF
mkdir -p "$work/shots"
shotfile() { # NAME SCENE MARKER OFFSET YAW PITCH [EXTRA]: a still's shot file (app/PreviewShot.h)
    printf '{"scene": "%s", "frames": 10, "camera": {"marker": "%s", "offset": %s, "yaw": %s, "pitch": %s, "fieldOfView": 60},\n "flashlight": "Player/Head/Camera"%s}\n' \
        "$2" "$3" "$4" "$5" "$6" "${7:+, $7}" > "$work/shots/$1.json"
}
# The tin and the vase wait in the Noises group, off until the player first walks in: the group is
# posed where it stands (its offset undoes the marker's ground frame, 13 east and 25 north).
noises='"poses": [{"object": "Noises", "offset": [-13, 0, -25]}]'
shotfile prop-tin Level1 patrol_1 '[17, 1.55, -0.1]' 0 -30 "$noises"
shotfile prop-vase Level1 patrol_1 '[13.35, 1.3, 4.4]' 0 -30 "$noises"
shotfile prop-key Level1 key_door_key '[0, 0.5, -0.3]' 0 -60
shotfile prop-small-key Level1 key_cabinet '[0, 0.45, -0.3]' 0 -60
shotfile prop-switch Level1 switch_power '[0, 0.15, -0.7]' 180 -8
shotfile prop-pills Level1 cabinet '[0, 0.95, -0.8]' 180 -28 \
    '"hide": ["Cabinet/Door"], "poses": [{"object": "Cabinet/Pills", "offset": [0, 0.5, -0.42], "yaw": 200}]'
shotfile prop-paper-stack Level1 patrol_6 '[0, 1.4, 1.8]' 90 -45
shotfile prop-radio Level1 patrol_7 '[0.15, 1.3, 1.7]' 90 -28
shotfile prop-kettle Level1 key_cabinet '[-0.2, 1.3, 1.6]' 90 -35
shotfile prop-card ReviewPaper player_start '[0, 1.6, 0]' 0 -40 \
    '"poses": [{"object": "ReviewPaper", "offset": [0, 1.2, 0.45], "yaw": 0}]'
shotfile room-storage Level1 key_cabinet '[0, 1.6, -2.5]' -20 -8
shotfile room-archive Level1 spawn_2 '[-1.2, 0.8, -0.8]' -10 -10
shotfile room-kitchen Level1 patrol_5 '[0, 1.6, -1.5]' 0 -8
shotfile room-generator Level1 spawn_4 '[0, 0.8, 0]' 0 -5
shotfile room-corridor Level1 patrol_1 '[0, 1.6, 0]' 90 -5
shotfile room-lobby Level1 player_start '[0, 1.6, -1]' 0 -8
shotfile room-office Level1 key_door_key '[0, 1.6, 0]' 180 -10
shotfile room-security Level1 patrol_7 '[0, 1.6, 0]' 180 -8
shotfile room-exit-hall Level1 exit '[0, 1.6, 0]' 180 -5
# Each enemy's face at arm's length in the player's torch, in its idle pose and in the lunge of its
# kill (stills through --preview: a camera at eye height in the corridor, the enemy posed ahead).
face_shot() { # FILE ENEMY HEIGHT CLIP TIME
    printf '{"scene": "Level1", "frames": 10, "flashlight": "Player/Head/Camera",\n %s\n %s}\n' \
        "\"camera\": {\"marker\": \"patrol_2\", \"offset\": [0, $3, 0], \"yaw\": -90, \"pitch\": 0, \"fieldOfView\": 60}," \
        "\"poses\": [{\"object\": \"Enemies/$2\", \"offset\": [0, 1, 0.8], \"yaw\": 180, \"clip\": \"$4\", \"time\": $5}]" > "$1"
}
face_shot "$work/face-stalker.json" Stalker 1.72 Idle 0.5
face_shot "$work/face-stalker-kill.json" Stalker 1.6 Kill 1.2
face_shot "$work/face-twin.json" TwinA 1.5 Idle 0.5

W=0 H=0
# Pixel position (origin bottom-left) of a point anchored at (AX, AY) of the screen, offset by
# (OX, OY) layout units: the canvas scales by sqrt(W/1280 * H/720).
at() { awk -v w="$W" -v h="$H" -v ax="$1" -v ay="$2" -v ox="$3" -v oy="$4" \
    'BEGIN { s = sqrt(w / 1280 * h / 720); printf "%d %d", ax * w + ox * s, ay * h + oy * s }'; }

failed="$work/failed"
shot() { # NAME FRAMES ARGS... : one headless run of FRAMES frames of recorded input (a scene load
    # counts three, as in the input files), its last frame kept
    local name="$1" frames="$2"; shift 2
    local tag="${name}_${W}x${H}"
    if "$game" --headless --size "${W}x${H}" --prefs "$work/$tag.db" --input-frames "$frames" --draw-last 1 \
        --screenshot "$out/$tag.png" "$@" > "$work/$tag.log" 2>&1; then
        echo "$out/$tag.png"
    else
        { echo "screens.sh: $name at ${W}x${H} failed:"; tail -5 "$work/$tag.log"; } >&2
        touch "$failed"
    fi
}
# Runs a shot in the background, at most $jobs at a time.
queue() {
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    shot "$@" &
}

# A finished, lost run for the result window: the recorded catch, once, at the size it was made at,
# stopped just after the game-over panel's Exit booked it (before the menu takes the result).
"$game" --headless --scene Level1 --seed 1 --input "$here/tests/inputs/caught.input" --frames 2403 --prefs "$work/lost.db" \
    > "$work/lost.log" 2>&1 || { echo "screens.sh: the caught run failed" >&2; tail -5 "$work/lost.log" >&2; exit 1; }

win() {
    local rec="$work/win-${W}x${H}.input" seed
    # The first of a few seeds the autoplayer wins at this size (its taps and turns follow the
    # screen it plays on, so a seed won at one size may be lost at another).
    for seed in 19 20 3 4 5 6; do
        rm -f "$work/win-rec-${W}x${H}.db"
        if "$game" --headless --size "${W}x${H}" --scene Start --seed "$seed" --autoplay --record-input "$rec" --summary \
            --prefs "$work/win-rec-${W}x${H}.db" > "$work/win-rec-${W}x${H}.log" 2>&1 && grep -q '"run":"won"' "$work/win-rec-${W}x${H}.log"; then
            shot win "$(awk '$2 == "tap" { f = $1 } END { print f }' "$rec")" --scene Start --seed "$seed" --autoplay
            return
        fi
    done
    { echo "screens.sh: the autoplayer did not win at ${W}x${H} with any of its seeds:"; tail -3 "$work/win-rec-${W}x${H}.log"; } >&2
    touch "$failed"
}
queue_win() {
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    win &
}

# The big screen first: its runs take longest.
for size in 2400x1080 1280x720 640x360; do
    W="${size%x*}" H="${size#*x}"
    skip="$(at 1 0 -140 80)"     # CutscenePanel/Skip
    pause="$(at 1 1 -70 -70)"    # HUD/Pause
    eyes="$(at 0 1 82 -190)"     # HUD/Eyes
    play="$(at 0.5 0.5 0 40)"    # StartWindow/Play

    queue menu-start 30 --scene Start
    printf '10 tap %s\n' "$play" > "$work/setup-$size.input"
    queue menu-setup 40 --scene Start --input "$work/setup-$size.input"
    printf '10 tap %s\n' "$(at 0.5 0.5 0 -60)" > "$work/settings-$size.input"
    queue menu-settings 40 --scene Start --input "$work/settings-$size.input"
    cp "$work/lost.db" "$work/result-$size.db"
    queue menu-result 30 --scene MainMenu --prefs "$work/result-$size.db" # the later --prefs wins

    queue loading 1 --scene Loading
    queue intro 120 --scene Level1 --seed 1

    # Skip the intro, walk north into the corridor and look around.
    printf '5 tap %s\n80 axis Vertical 1\n300 axis Vertical 0\n300 axis "Mouse X" 2\n330 axis "Mouse X" 0\n' \
        "$skip" > "$work/walk-$size.input"
    queue level 400 --scene Level1 --seed 1 --input "$work/walk-$size.input"
    queue level-night 400 --scene Level1Night --seed 1 --input "$work/walk-$size.input"

    printf '5 tap %s\n120 tap %s\n' "$skip" "$pause" > "$work/pause-$size.input"
    queue pause 160 --scene Level1 --seed 1 --input "$work/pause-$size.input"

    # The special views, in the review scene: the eye pill taken through the HUD's Eyes button,
    # the security computer used ahead of the start.
    printf '5 tap %s\n100 tap %s\n' "$skip" "$eyes" > "$work/eyes-$size.input"
    DARKROOM_ASSETS="$work/assets" queue enemy-eyes 150 --scene ReviewViews --seed 1 --input "$work/eyes-$size.input"
    printf '5 tap %s\n100 press Interact\n101 release Interact\n' "$skip" > "$work/camera-$size.input"
    DARKROOM_ASSETS="$work/assets" queue security-camera 150 --scene ReviewViews --seed 1 --input "$work/camera-$size.input"

    # The recorded catch with the skip tap moved for this size, stopped once the panel is up.
    sed "s/^5 \+tap [0-9]* [0-9]*/5 tap $skip/" "$here/tests/inputs/caught.input" > "$work/caught-$size.input"
    queue game-over 2390 --scene Level1 --seed 1 --input "$work/caught-$size.input"
    # The same catch half a second into the kill's hold: the enemy's face, no HUD.
    queue catch 2150 --scene Level1 --seed 1 --input "$work/caught-$size.input"
    for face in face-stalker face-stalker-kill face-twin; do queue "$face" 10 --preview "$work/$face.json"; done

    # Up close: the props and the card at arm's length, the rooms, and the paper ahead of the
    # start taken and read (its photograph and note over the dimmed view, the controls clear).
    for f in "$work"/shots/*.json; do
        DARKROOM_ASSETS="$work/assets" queue "$(basename "$f" .json)" 1 --seed 1 --preview "$f"
    done
    printf '5 tap %s\n100 press Interact\n101 release Interact\n' "$skip" > "$work/read-$size.input"
    DARKROOM_ASSETS="$work/assets" queue reading 120 --scene ReviewPaper --seed 1 --input "$work/read-$size.input"

    # A won run: the autoplayer (seed 19, or the next seed it wins) plays it at this size once to
    # find the frame it presses the win panel's Exit, then again up to that frame. (A recording does not replay at other
    # sizes: the autoplayer's own taps and turns follow the screen it plays on.)
    queue_win
done
# An old phone's screen for the menu's windows: nothing may be cut at its edges.
W=800 H=480
queue menu-start 30 --scene Start
printf '10 tap %s\n' "$(at 0.5 0.5 0 40)" > "$work/setup-800x480.input"
queue menu-setup 40 --scene Start --input "$work/setup-800x480.input"
printf '10 tap %s\n' "$(at 0.5 0.5 0 -60)" > "$work/settings-800x480.input"
queue menu-settings 40 --scene Start --input "$work/settings-800x480.input"
cp "$work/lost.db" "$work/result-800x480.db"
queue menu-result 30 --scene MainMenu --prefs "$work/result-800x480.db"
# The reading view there as well.
printf '5 tap %s\n100 press Interact\n101 release Interact\n' "$(at 1 0 -140 80)" > "$work/read-800x480.input"
DARKROOM_ASSETS="$work/assets" queue reading 120 --scene ReviewPaper --seed 1 --input "$work/read-800x480.input"
wait
[ ! -e "$failed" ] || { echo "screens.sh: some screens failed (above)" >&2; exit 1; }
echo "screens.sh: written to $out"
