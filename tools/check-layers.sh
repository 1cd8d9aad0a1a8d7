#!/usr/bin/env bash
# Refuses an #include that crosses an arrow tools/layers.txt does not allow, naming file and line:
#   engine/core/Scene.cpp:5: include of engine/scene/SceneManager.h crosses core -> scene (...)
# Checks engine/, game/ and app/ (tests and benchmarks include what they test). Exit 1 on any.
# Usage: tools/check-layers.sh [ROOT]   (ROOT defaults to this repository)
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
table=tools/layers.txt
find engine game app -type f \( -name '*.h' -o -name '*.cpp' \) -print | LC_ALL=C sort |
    xargs -r awk -v table="$table" '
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
                for (i = 3; i <= n; i++) allowed[w[2], w[i]] = 1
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
            next
        }
        for (i = 1; i <= libs; i++)
            if (index(inc, lib_prefix[i]) == 1 && from != lib_owner[i])
                fail("include of " inc " uses " lib_name[i] " outside " lib_owner[i] ", the only module " table " lets wrap it")
    }
    END { exit bad }
    ' || exit 1
