#!/usr/bin/env bash
# The game for a phone's browser: sets up (Debian packages, the web libraries built once from
# Debian's sources into a cache outside the clone) and builds the site into build-web/site.
#
#   bash tools/web.sh            build
#   bash tools/web.sh --serve    build, then serve the site on this machine's network and print
#                                the address to open on a phone (PORT=8080 to choose the port)
#   bash tools/web.sh --profiling  build into build-web-prof with the functions' names kept in the
#                                program, for a profiler (tools/web/profile.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
out=build-web
profiling=OFF
for a in "$@"; do
  case "$a" in
    --serve) serve=1 ;;
    --profiling) profiling=ON; out=build-web-prof ;;
    *) echo "web.sh: unknown option '$a' (--serve, --profiling)" >&2; exit 2 ;;
  esac
done
bash tools/install-web-deps.sh
# emscripten keeps its compiled system libraries in its cache; where Debian's is not writable, a
# folder of the user's own.
if [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/darkroom-web/emscripten-cache"
fi
# Debian's emscripten finds its JavaScript tools (acorn, ...) where Debian's node keeps modules;
# any other node on the path is told where.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs:/usr/lib/nodejs"
mapfile -t libs < <(bash tools/web/build-libs.sh)
[ ${#libs[@]} -eq 5 ] || { echo "web.sh: the web libraries did not build" >&2; exit 1; }

# The header-only libraries, each from its Debian package, in a folder of their own.
headers=build-web/include
mkdir -p "$headers"
for h in nlohmann glm stb tiny_gltf.h stb/stb_image.h stb/stb_image_write.h; do
  [ -e "/usr/include/$h" ] || { echo "web.sh: /usr/include/$h is missing" >&2; exit 1; }
  ln -sfn "/usr/include/$h" "$headers/$(basename "$h")"
done

args=()
for l in "${libs[@]}"; do args+=("-D$l"); done
mkdir -p "$out"
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDR_WEB_HEADERS="$PWD/$headers" \
  -DDR_WEB_PROFILING=$profiling "${args[@]}" >"$out/configure.log" 2>&1 || { tail -40 "$out/configure.log" >&2; exit 1; }
cmake --build "$out" -j "${WEB_JOBS:-$(nproc)}"
echo "web.sh: the site is in $out/site (build $(cat "$out/site/build-id.txt"))"
if [ $serve -eq 1 ]; then
  exec python3 tools/web/serve.py "$out/site" "${PORT:-8080}"
fi
