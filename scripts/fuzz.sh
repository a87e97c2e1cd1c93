#!/usr/bin/env bash
# Fuzzes the protocol's frame decoders (client and termsim side) with libFuzzer
# for a bounded time: scripts/fuzz.sh [seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus=build/fuzz/corpus
mkdir -p "$corpus"
# A handshake, a status request and a bulk read, as seeds.
printf '\x07\x00\x00\x00\x01\x01\x00\x00\x00\x00' >"$corpus/hello"
printf '\x07\x00\x00\x00\x01\x01\x00\x00\x00\x00\x0a\x00\x00\x00\x07\x01\x00\x00\x00\x06\x00\x00\x00' >"$corpus/status"
printf '\x07\x00\x00\x00\x01\x01\x00\x00\x00\x00\x06\x00\x00\x00\x08\x01\x00\x00\x00\x01' >"$corpus/read"
build/fuzz/bin/fuzz_frames -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
