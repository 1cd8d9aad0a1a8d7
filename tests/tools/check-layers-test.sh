#!/usr/bin/env bash
# tools/check-layers.sh on a small tree: each case is one source file; the check must print
# exactly the expected line for it (nothing for an allowed include) and fail only when it prints.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/tools/check-layers.sh"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

cases=(
    # name | file | its include line | expected output ("" = allowed; \n between lines)
    "down an arrow|engine/ui/Button.cpp|#include \"engine/core/Object.h\"|"
    "next to the file|engine/core/Object.cpp|#include \"Object.h\"|"
    "backend in its module|engine/render/Window.cpp|#include <SDL.h>|"
    "up an arrow|engine/core/Scene.cpp|#include \"engine/ui/Ui.h\"|engine/core/Scene.cpp:2: include of engine/ui/Ui.h crosses core -> ui, an arrow tools/layers.txt does not allow"
    "sideways|engine/render/Draw.cpp|  #  include \"engine/ui/Ui.h\" // spaced|engine/render/Draw.cpp:2: include of engine/ui/Ui.h crosses render -> ui, an arrow tools/layers.txt does not allow"
    "game into the renderer|game/Door.cpp|#include \"engine/render/Mesh.h\"|game/Door.cpp:2: include of engine/render/Mesh.h crosses game -> render, an arrow tools/layers.txt does not allow"
    "backend outside its module|game/Door.cpp|#include <SDL_keyboard.h>|game/Door.cpp:2: include of SDL_keyboard.h uses sdl2 outside render, the only module tools/layers.txt lets wrap it"
    "quoted backend header|engine/core/Path.cpp|#include \"DetourCrowd.h\"|engine/core/Path.cpp:2: include of DetourCrowd.h uses detour outside nav, the only module tools/layers.txt lets wrap it"
    "module not in the table|engine/extra/Thing.h|#include \"engine/core/Object.h\"|engine/extra/Thing.h:1: module extra is not in tools/layers.txt"
    "the game's face|app/main.cpp|#include \"game/observe/RunView.h\"|"
    "behind the game's face|app/main.cpp|#include \"game/enemy/Enemy.h\"|app/main.cpp:2: include of game/enemy/Enemy.h is not in the face of game (tools/layers.txt lets other modules include only its face)"
    "inside the game, past its face|game/Door.cpp|#include \"game/enemy/Enemy.h\"|"
    # Judged on the whole table: each arrow must be used by some include (here only app -> game is).
    "whole table: arrows nothing uses|app/main.cpp|#include \"game/observe/RunView.h\"|tools/layers.txt: ui -> core is allowed but no include of ui uses it\ntools/layers.txt: render -> core is allowed but no include of render uses it\ntools/layers.txt: nav -> core is allowed but no include of nav uses it\ntools/layers.txt: game -> core is allowed but no include of game uses it\ntools/layers.txt: game -> ui is allowed but no include of game uses it"
)

failures=0
for row in "${cases[@]}"; do
    IFS='|' read -r name file include expected <<<"$row"
    expected="$(printf '%b' "$expected")" # several lines: written with \n
    rm -rf "$root"/*
    mkdir -p "$root/tools" "$root/engine" "$root/game" "$root/app"
    cat >"$root/tools/layers.txt" <<'TABLE'
module core   # the bottom
module ui     core
module render core
module nav    core
module game   core ui
module app    game
face   game   game/observe/RunView.h
library sdl2   render SDL
library detour nav    Detour Recast
TABLE
    mkdir -p "$root/$(dirname "$file")"
    printf '// %s\n%s\n' "$name" "$include" >"$root/$file"
    status=0
    flags=(--allow-unused)
    [[ "$name" == "whole table:"* ]] && flags=()
    output="$(bash "$check" "${flags[@]}" "$root" 2>&1)" || status=$?
    if [[ "$output" != "$expected" ]]; then
        echo "FAIL [$name]: printed '$output', expected '$expected'"
        failures=$((failures + 1))
    elif [[ -n "$expected" && $status -eq 0 ]] || [[ -z "$expected" && $status -ne 0 ]]; then
        echo "FAIL [$name]: exit status $status"
        failures=$((failures + 1))
    fi
done
echo "$(( ${#cases[@]} - failures )) of ${#cases[@]} cases passed"
[[ $failures -eq 0 ]]
