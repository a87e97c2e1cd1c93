#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the protocol decoders
# under libFuzzer for a bounded time, then unit, window (offscreen) and end-to-end
# tests, then the core and end-to-end tests again under the address and
# undefined-behaviour sanitizers, then the Windows build under Wine
# (scripts/test-windows.sh: the platform layer, the stand-ins, and the
# Windows program against the Linux one).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh dev
scripts/build.sh asan
scripts/fuzz.sh 15

export QT_QPA_PLATFORM=offscreen
ctest --preset dev --output-on-failure -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan --output-on-failure -j2

scripts/test-windows.sh
