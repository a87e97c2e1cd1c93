#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the protocol decoders
# under libFuzzer for a bounded time, then unit, window (offscreen) and end-to-end
# tests, then the core and end-to-end tests again under the address and
# undefined-behaviour sanitizers, then the Windows build's tests under Wine
# (the test preset windows: the platform layer, the stand-ins, the Windows
# program against the Linux one, the nightly task, and the window when its
# full static Qt is built; each builds what it needs as a fixture first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-windows-deps.sh
scripts/build.sh dev
scripts/build.sh asan
scripts/fuzz.sh 15

export QT_QPA_PLATFORM=offscreen
ctest --preset dev --output-on-failure -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan --output-on-failure -j2
ctest --preset windows -j2
