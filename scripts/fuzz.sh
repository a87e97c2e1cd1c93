#!/usr/bin/env bash
# Fuzzes the protocol's frame decoders (client and termsim side) and the reading
# of settings files with libFuzzer, each for a bounded time; undefined behaviour
# fails the run like a crash: scripts/fuzz.sh [seconds per target, default 60]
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

settings=build/fuzz/settings-corpus
mkdir -p "$settings"
cp scripts/demo/yoklama.ini "$settings/demo.ini"
printf '[READERS]\r\ncount=0x2\r\n[READER_1]\r\nmodel=Quorvex\r\nsifre=P1:AAAA\r\n[OUTPUT]\r\npath=C:\\Kay\xfdtlar\\\r\n' >"$settings/cp1254.ini"
build/fuzz/bin/fuzz_settings -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 "$settings" 2>&1 | tail -n 12
