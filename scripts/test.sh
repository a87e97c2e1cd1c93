#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: unit, window, end to end,
# and the core tests again under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh dev
scripts/build.sh asan

export QT_QPA_PLATFORM=offscreen
ctest --preset dev --output-on-failure -j2
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan --output-on-failure -j2

# The protocol's frame decoders under libFuzzer, for a bounded time.
scripts/fuzz.sh 15
