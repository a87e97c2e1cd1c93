#!/usr/bin/env bash
# Builds the Windows platform layer and its tests with MinGW-w64 and runs them
# under Wine. Installs what it needs first (needs root or sudo).
#   scripts/test-windows.sh [build folder]          x86_64, default build/windows
#   scripts/test-windows.sh --i686 [build folder]   32-bit, default build/windows-i686
# The 32-bit build runs through scripts/wine32 (Wine's 32-bit loader under
# qemu-i386), the 64-bit one under Wine's 64-bit loader.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
target=x86_64
if [ "${1:-}" = --i686 ]; then
    target=i686
    shift
fi
case "$target" in
x86_64) build=${1:-build/windows} ;;
i686) build=${1:-build/windows-i686} ;;
esac

scripts/install-windows-deps.sh

cmake -S tests/windows -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$target.cmake"
cmake --build "$build" -j"${YOKLAMA_JOBS:-2}"

# The Wine session is started here, not by the tests: Wine's helper processes
# would otherwise inherit ctest's pipes (every test slower, once a ctest that
# never ended). The prefix lives in the build folder (the tests name it too)
# and is reused. Both sides share the 64-bit server and helper processes.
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
# control (Z: is the Linux root in a Wine prefix): a 32-bit server by the
# 32-bit regsvr32, which records it in the registry's 32-bit view. The first
# 32-bit program in a prefix sets up its 32-bit side (scripts/wine32).
server="$(cd "$build" && pwd)/bin/comprobe.dll"
case "$target" in
x86_64) /usr/lib/wine/wine64 regsvr32 /s "Z:${server//\//\\}" >/dev/null 2>&1 </dev/null ;;
i686) scripts/wine32 'C:\windows\syswow64\regsvr32.exe' /s "Z:${server//\//\\}" >/dev/null </dev/null ;;
esac

ctest --test-dir "$build" --output-on-failure
