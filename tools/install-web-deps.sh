#!/usr/bin/env bash
# Installs what the web build (tools/web.sh) needs on Debian 12: CMake, Ninja, emscripten
# (with its own OpenAL over Web Audio), Debian's chromium for the browser test, the tools that
# unpack and prepare Debian source packages, the header-only libraries, and npm where no npm is
# on the path yet.
# Also adds a deb-src entry made from the machine's own Debian source list, so
# `apt-get source` reaches the same mirror the machine already uses. Safe to run again.
set -euo pipefail
pkgs=(emscripten chromium dpkg-dev tcl build-essential cmake ninja-build python3 xz-utils
  nlohmann-json3-dev libglm-dev libstb-dev libtinygltf-dev)
command -v npm >/dev/null 2>&1 || pkgs+=(npm)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# Source packages: the machine's own list with "deb-src" for "deb", beside it.
src_list=/etc/apt/sources.list.d/darkroom-web-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/darkroom-web-src.list >/dev/null
    src_list=/etc/apt/sources.list.d/darkroom-web-src.list
  else
    echo "install-web-deps: no Debian source list found to make a deb-src entry from" >&2
    exit 1
  fi
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
