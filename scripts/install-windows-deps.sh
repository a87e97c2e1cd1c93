#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: the
# MinGW-w64 cross compilers for x86_64 and i686 (the posix thread model: the
# win32 one has no std::mutex), 64-bit Wine, whose loader is
# /usr/lib/wine/wine64, widl (wine64-tools), qemu-user, which runs Wine's
# 32-bit loader here, what the window's tests under Wine use, and NSIS for the
# installer.
# Wine's i386 packages are not installed: wine32:i386 would make
# /usr/bin/wine pick the 32-bit loader, which cannot run on these machines.
# tools/wine32/wine32 --setup downloads them instead and keeps their files in a
# cache folder of its own (see tools/wine32/wine32). Idempotent: does nothing when
# all are present. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev
    gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
    mingw-w64-i686-dev
    wine wine64 qemu-user gcc
    # widl, which compiles the stand-in controls' IDL into their type library.
    wine64-tools
    cmake ninja-build googletest
    # The window's tests under Wine: a virtual display, input and screenshots,
    # and Wine's own fonts, which the prefix gets a copy of (this Wine does
    # not read its font folder).
    fonts-wine xvfb xauth xdotool imagemagick
    # The installer and the zip of the release.
    nsis zip
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for f in /usr/bin/x86_64-w64-mingw32-g++-posix /usr/bin/i686-w64-mingw32-g++-posix \
    /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 /usr/bin/qemu-i386; do
    [ -x "$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done

"$(dirname "$0")/../tools/wine32/wine32" --setup
