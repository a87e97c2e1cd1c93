#!/usr/bin/env bash
# Fuzzes the protocol's frame decoders (client and termsim side), the reading
# of settings files, the conversion's text-file splitting and the spreadsheet
# stand-in's workbook readers with libFuzzer, each for a bounded time;
# undefined behaviour fails the run like a crash:
# scripts/fuzz.sh [seconds per target, default 60]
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

texts=build/fuzz/text-corpus
mkdir -p "$texts"
cp scripts/demo/kayitlar.txt "$texts/demo.txt"
printf 'h\r\nx\t7\t12\ty\ty\ty\t2021/03/05,08:07:09\r\n\r\n\xfd\t\xfe\rlast' >"$texts/mixed.txt"
printf ' -2147483648' >"$texts/integer.txt"
build/fuzz/bin/fuzz_textfile -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$texts" 2>&1 | tail -n 12

# Workbooks: the conversion fixtures, each behind the byte that names its kind
# (0 .xlsx, 1 .ods, 2 .xls, 3 .csv).
workbooks=build/fuzz/workbook-corpus
mkdir -p "$workbooks"
for f in records.xlsx records.ods records.xls records.csv offset.xlsx offset.ods offset.xls offset.csv \
    cell-kinds.xlsx date1904.xlsx inline-strings.xlsx escapes.xlsx; do
    case "$f" in
    *.xlsx) kind=0 ;;
    *.ods) kind=1 ;;
    *.xls) kind=2 ;;
    *.csv) kind=3 ;;
    esac
    { printf "\\x0$kind"; cat "tests/data/convert/$f"; } >"$workbooks/$f"
done
# freexl 1.0.6 over-reads and leaks on some damaged .xls files (see
# tests/data/convert/README.md); the workbook server contains that, so the run
# goes on after a finding and lists them all at the end for a look.
findings=build/fuzz/workbook-findings
mkdir -p "$findings"
# In fork mode libFuzzer ends with the exit code of a finding it ignored, so
# its own status says nothing here; the findings are judged one by one below.
{ build/fuzz/bin/fuzz_workbook -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -max_len=65536 -artifact_prefix="$findings/" "$workbooks" 2>&1 || true; } |
    tail -n 3
outside=0
for f in "$findings"/*; do
    [ -e "$f" ] || continue
    echo "== $f"
    case "$(basename "$f")" in
    crash-* | leak-*) ;;
    *) continue ;; # timeouts and memory limits are ignored above, not replayed
    esac
    # A finding replayed ends in its error, by design: listed, not a failure,
    # as long as it is freexl's own. One whose first frames are not inside
    # freexl is a fault of ours and fails the run.
    replay="$({ build/fuzz/bin/fuzz_workbook "$f" 2>&1 || true; } | grep -E '^==[0-9]+==ERROR|^    #[0-9]+ ' || true)"
    printf '%s\n' "$replay" | grep -E '^==[0-9]+==ERROR|^    #[0-4] ' | head -n 6 || true
    if printf '%s\n' "$replay" | grep -qE '^==[0-9]+==ERROR' &&
        ! printf '%s\n' "$replay" | grep -E '^    #[0-3] ' | grep -q 'libfreexl'; then
        echo "== $f: not inside freexl"
        outside=1
    fi
done
exit $outside
