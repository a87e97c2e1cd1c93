#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh [preset]
#   dev, asan, release, fuzz   the Linux builds
#   windows                    yoklama-cli.exe and the Windows stand-ins,
#                              cross-compiled for x86_64 (docs/windows.md)
#   windows-i686               the same for 32-bit Windows, the build users
#                              install (the makers' components are 32-bit)
#   windows-gui                as windows, with the window (yoklama.exe)
#   windows-i686-gui           as windows-i686, with the window: what the
#                              installer carries
# The Windows presets need a static Qt for Windows (Core only, or with Gui and
# Widgets for the window): this script builds it once
# (scripts/build-qt-windows.sh, cached outside the clone) and names it.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
case "$preset" in
windows)
    YOKLAMA_QT_WIN64="$(scripts/build-qt-windows.sh core x86_64)"
    export YOKLAMA_QT_WIN64
    ;;
windows-i686)
    YOKLAMA_QT_WIN32="$(scripts/build-qt-windows.sh core i686)"
    export YOKLAMA_QT_WIN32
    ;;
windows-gui)
    YOKLAMA_QT_WIN64_FULL="$(scripts/build-qt-windows.sh full x86_64)"
    export YOKLAMA_QT_WIN64_FULL
    ;;
windows-i686-gui)
    YOKLAMA_QT_WIN32_FULL="$(scripts/build-qt-windows.sh full i686)"
    export YOKLAMA_QT_WIN32_FULL
    ;;
esac
[ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
