#!/usr/bin/env bash
# Runs a test program as an ordinary user: as root (how CI runs) through setpriv as nobody, so
# tests that need file permissions to hold (root reads and writes everything) run there too;
# as anyone else, as that user. The program is copied into a folder of its own first, so that
# nobody can run it wherever the build lives.
# Usage: tests/tools/as-unprivileged.sh PROGRAM [ARGS...]
set -euo pipefail
program="$1"
shift
if [[ "$(id -u)" -ne 0 ]]; then exec "$program" "$@"; fi
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/"
chmod 755 "$dir" "$dir/$(basename "$program")"
mkdir "$dir/home"
chown nobody:nogroup "$dir/home"
cd "$dir/home"
TMPDIR="$dir/home" HOME="$dir/home" setpriv --reuid=nobody --regid=nogroup --clear-groups "$dir/$(basename "$program")" "$@"
