#!/usr/bin/env bash
# Builds the third-party C/C++ libraries of the web build from Debian's source packages with
# emscripten, once per machine: each into a folder of its own under the cache folder, named by
# the package, its Debian version and the emscripten version, so a new package version or a new
# compiler builds afresh and everything else is reused. Prints the cache folder's path last.
#
#   DARKROOM_WEB_CACHE  the cache folder (default ${XDG_CACHE_HOME:-~/.cache}/darkroom-web)
set -euo pipefail
cache="${DARKROOM_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/darkroom-web}"
mkdir -p "$cache"
jobs="${WEB_JOBS:-$(nproc)}"
em_version="$(emcc --version 2>/dev/null | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"
[ -n "$em_version" ] || { echo "build-libs: emcc not found (bash tools/install-web-deps.sh)" >&2; exit 1; }

# The newest version of a source package apt knows.
src_version() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -1
}

# Unpacks source package $1 at version $2 into a fresh folder and prints the tree's path.
unpack() {
  local pkg="$1" ver="$2" work="$3"
  rm -rf "$work" && mkdir -p "$work"
  (cd "$work" && apt-get source -qq --only-source "$pkg=$ver" >/dev/null 2>&1) || {
    echo "build-libs: apt-get source $pkg=$ver failed (is there a deb-src entry? bash tools/install-web-deps.sh)" >&2
    return 1
  }
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -1
}

# build_cmake VARIABLE PKG CMAKE-ARGS...: a CMake project built and installed into its cache folder.
build_cmake() {
  local var="$1" pkg="$2"; shift 2
  local ver; ver="$(src_version "$pkg")"
  [ -n "$ver" ] || { echo "build-libs: no source package '$pkg' known to apt" >&2; return 1; }
  local dest="$cache/$pkg-${ver//:/_}-em$em_version"
  echo "$var=$dest"
  [ -f "$dest/.done" ] && return 0
  echo "build-libs: building $pkg $ver for the web (once, into $dest)" >&2
  local work="$cache/.work-$pkg"
  local src; src="$(unpack "$pkg" "$ver" "$work")"
  rm -rf "$dest"
  emcmake cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dest" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/configure.log" 2>&1 ||
    { tail -30 "$work/configure.log" >&2; return 1; }
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; return 1; }
  cmake --install "$work/build" >/dev/null
  touch "$dest/.done"
  rm -rf "$work"
}

build_cmake DR_WEB_SDL2 libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
build_cmake DR_WEB_BULLET bullet -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
  -DUSE_DOUBLE_PRECISION=OFF -DBULLET2_MULTITHREADING=OFF
build_cmake DR_WEB_RECAST recastnavigation -DRECASTNAVIGATION_DEMO=OFF -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
build_cmake DR_WEB_SNDFILE libsndfile -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF \
  -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF -DBUILD_REGTEST=OFF

# SQLite: Debian's source is the full tree; its own makefile writes the one-file amalgamation
# on the host, which emcc then compiles.
ver="$(src_version sqlite3)"
dest="$cache/sqlite3-${ver//:/_}-em$em_version-nowal"
if [ ! -f "$dest/.done" ]; then
  echo "build-libs: building sqlite3 $ver for the web (once, into $dest)" >&2
  work="$cache/.work-sqlite3"
  src="$(unpack sqlite3 "$ver" "$work")"
  (cd "$src" && ./configure >"$work/configure.log" 2>&1 && make sqlite3.c >"$work/make.log" 2>&1) ||
    { tail -30 "$work/configure.log" "$work/make.log" >&2 2>/dev/null; exit 1; }
  rm -rf "$dest" && mkdir -p "$dest/include" "$dest/lib"
  # No write-ahead log: in the browser a committed write is then wholly in the one database file
  # the flush copies to persistent storage.
  emcc -O2 -c "$src/sqlite3.c" -o "$work/sqlite3.o" -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
  emar rcs "$dest/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$dest/include/"
  touch "$dest/.done"
  rm -rf "$work"
fi
echo "DR_WEB_SQLITE=$dest"
