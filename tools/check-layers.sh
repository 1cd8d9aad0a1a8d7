#!/usr/bin/env bash
# Refuses an #include that crosses an arrow tools/layers.txt does not allow, naming file and line:
#   engine/core/Scene.cpp:5: include of engine/scene/SceneManager.h crosses core -> scene (...)
# and an include of a header another module's `face` line does not list:
#   app/main.cpp:9: include of game/enemy/Enemy.h is not in the face of game (...)
# and, unless --allow-unused, an arrow of the table that no include uses:
#   tools/layers.txt: level -> ui is allowed but no include of level uses it
# Checks engine/, game/ and app/ (tests and benchmarks include what they test). Exit 1 on any.
# Usage: tools/check-layers.sh [--allow-unused] [ROOT]   (ROOT defaults to this repository)
set -euo pipefail
allow_unused=0
if [[ "${1:-}" == "--allow-unused" ]]; then allow_unused=1; shift; fi
cd "${1:-$(dirname "$0")/..}"
table=tools/layers.txt
find engine game app -type f \( -name '*.h' -o -name '*.cpp' \) -print | LC_ALL=C sort |
    xargs -r awk -v table="$table" -v allow_unused="$allow_unused" '
    function fail(msg) { printf "%s:%d: %s\n", FILENAME, FNR, msg; bad = 1 }
    # The module a path inside the tree belongs to: engine/NAME/..., engine/File (the top), game, app.
    function module_of(path,    parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "engine") return n > 2 ? parts[2] : "engine"
        return parts[1]
    }
    BEGIN {
        while ((getline line < table) > 0) {
            sub(/#.*/, "", line)
            n = split(line, w, /[ \t]+/)
            if (n == 0 || w[1] == "") continue
            if (w[1] == "module") {
                known[w[2]] = 1
                for (i = 3; i <= n; i++) if (w[i] != "") { allowed[w[2], w[i]] = 1; arrows++; arrow_from[arrows] = w[2]; arrow_to[arrows] = w[i] }
            } else if (w[1] == "face") {
                faced[w[2]] = 1
                for (i = 3; i <= n; i++) face[w[2], w[i]] = 1
            } else if (w[1] == "library") {
                for (i = 4; i <= n; i++) { libs++; lib_prefix[libs] = w[i]; lib_owner[libs] = w[3]; lib_name[libs] = w[2] }
            }
        }
        close(table)
    }
    FNR == 1 {
        from = module_of(FILENAME)
        if (!(from in known)) fail("module " from " is not in " table)
    }
    !(from in known) { next }
    /^[ \t]*#[ \t]*include[ \t]*["<]/ {
        inc = $0
        sub(/^[^"<]*["<]/, "", inc); sub(/[">].*/, "", inc)
        if (inc ~ /^(engine|game|app)\//) {
            to = module_of(inc)
            if (!(to in known)) fail("include of " inc " names module " to ", which " table " does not list")
            else if (to != from && !((from, to) in allowed))
                fail("include of " inc " crosses " from " -> " to ", an arrow " table " does not allow")
            else if (to != from && (to in faced) && !((to, inc) in face))
                fail("include of " inc " is not in the face of " to " (" table " lets other modules include only its face)")
            if (to != from) used[from, to] = 1
            next
        }
        for (i = 1; i <= libs; i++)
            if (index(inc, lib_prefix[i]) == 1 && from != lib_owner[i])
                fail("include of " inc " uses " lib_name[i] " outside " lib_owner[i] ", the only module " table " lets wrap it")
    }
    END {
        # Every nonempty run of the input reaches here once; an arrow is judged on the whole tree.
        if (!allow_unused)
            for (i = 1; i <= arrows; i++)
                if (!((arrow_from[i], arrow_to[i]) in used)) {
                    printf "%s: %s -> %s is allowed but no include of %s uses it\n", table, arrow_from[i], arrow_to[i], arrow_from[i]
                    bad = 1
                }
        exit bad
    }
    ' || exit 1
