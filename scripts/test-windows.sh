#!/usr/bin/env bash
# Builds the Windows platform layer and its tests with MinGW-w64 (x86_64) and
# runs them under Wine. Installs what it needs first (needs root or sudo).
#   scripts/test-windows.sh [build folder]      default: build/windows-platform
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/windows-platform}

scripts/install-windows-deps.sh

cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake"
cmake --build "$build" -j"${YOKLAMA_JOBS:-2}"

# The Wine session is started here, not by the tests: Wine's helper processes
# would otherwise inherit ctest's pipes (every test slower, once a ctest that
# never ended). The prefix lives in the build folder (the tests name it too)
# and is reused.
export WINEPREFIX="$(cd "$build" && pwd)/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
mkdir -p "$WINEPREFIX"
"$WINESERVER" -p
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
/usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null

# The tests' own in-process COM server, registered as a user registers a
# control (Z: is the Linux root in a Wine prefix).
server="$(cd "$build" && pwd)/bin/comprobe.dll"
/usr/lib/wine/wine64 regsvr32 /s "Z:${server//\//\\}" >/dev/null 2>&1 </dev/null

ctest --test-dir "$build" --output-on-failure
