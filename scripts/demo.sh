#!/usr/bin/env bash
# The demo: installs what is missing, builds, starts emulated terminals of every
# model on loopback ports and then the window (or, without a display or with
# --headless, the headless collector).
#   scripts/demo.sh [--headless]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
scripts/build.sh dev >/dev/null

demo="$root/build/demo"
mkdir -p "$demo"
bin="$root/build/dev/bin"
for f in yoklama yoklama-cli termsim controls.reg libyoklama_standin_controls.so FKAttend.dll \
    libyoklama_standin_spreadsheet.so yoklama-sheet-server; do
    cp -f "$bin/$f" "$demo/"
done
# The conversion's inputs, which the demo settings name.
cp -f tests/data/convert/records.xlsx "$demo/kayitlar.xlsx"
cp -f scripts/demo/kayitlar.txt "$demo/kayitlar.txt"
# The settings file lives beside the program; a first run gets the demo terminals.
[ -f "$demo/yoklama.ini" ] || cp scripts/demo/yoklama.ini "$demo/yoklama.ini"

"$demo/termsim" --config scripts/demo/termsim.json >"$demo/termsim.out" 2>&1 &
termsim_pid=$!
trap 'kill $termsim_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -s "$demo/termsim.out" ] && break
    sleep 0.1
done
if ! kill -0 $termsim_pid 2>/dev/null; then
    echo "termsim did not start:" >&2
    cat "$demo/termsim.out" >&2
    exit 1
fi
echo "Emulated terminals: $(head -n 1 "$demo/termsim.out")"

cd "$demo"
if [ "${1:-}" = "--headless" ] || [ -z "${DISPLAY:-}" ]; then
    echo "== yoklama-cli collect (no display: headless collection)"
    status=0
    ./yoklama-cli collect --log gecmis.log || status=$?
    echo "== yoklama-cli convert (kayitlar.xlsx and kayitlar.txt into the same files)"
    ./yoklama-cli convert || status=$?
    echo "== yoklama-cli clock (every terminal's clock; M2 and FaceID through the M1 control)"
    ./yoklama-cli clock || status=$?
    echo "== yoklama-cli door (M1, M2 and Quorvex doors; FaceID accepts and does nothing)"
    ./yoklama-cli door || status=$?
    echo "== yoklama-cli enrol read / write (the Quorvex terminal's template, one number a line, and back)"
    ./yoklama-cli enrol read --terminal 3 --file sablon.txt || status=$?
    echo "   sablon.txt: $(wc -l <sablon.txt 2>/dev/null || echo 0) lines"
    ./yoklama-cli enrol write --terminal 3 --file sablon.txt || status=$?
    echo "== yoklama-cli admins (the Quorvex terminal's administrators deleted)"
    ./yoklama-cli admins --terminal 3 || status=$?
    echo "== The run history the collection appended to $demo/gecmis.log (one JSON line a run):"
    tail -n 1 gecmis.log 2>/dev/null | cut -c1-300 || true
    echo "== $demo/data.txt now holds $(wc -l <data.txt 2>/dev/null || echo 0) lines; first ones:"
    head -n 5 data.txt 2>/dev/null || true
    echo "== State of the M1 terminal afterwards:"
    ./termsim state 127.0.0.1:21101 | cut -c1-300
    echo
    echo "== Clock sets and door commands each emulated terminal counted:"
    for port in 21101 21102 21103 21104 21105 21106; do
        echo "   $port $(./termsim state 127.0.0.1:$port |
            grep -o '"\(family\|clockSetCount\|doorCommands\)":\("[^"]*"\|[0-9]*\|\[[^]]*\]\)' | tr '\n' ' ')"
    done
    exit $status
fi
echo "== Opening the window; click \"Kayıtları Aktar\" to collect, \"Dönüştür\" to convert"
echo "   kayitlar.xlsx and kayitlar.txt. Files land in $demo."
./yoklama
