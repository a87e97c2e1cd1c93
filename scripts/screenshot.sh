#!/usr/bin/env bash
# Takes the README's screenshot of the main window under Xvfb, after one click on
# the transfer button has collected the demo terminals.
#   scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/main-window.png}"
scripts/install-deps.sh
scripts/build.sh dev >/dev/null
demo="$(pwd)/build/demo"
rm -f "$demo/yoklama.ini" "$demo/data.txt" "$demo/backup.txt"
scripts/demo.sh --headless >/dev/null
rm -f "$demo/data.txt" "$demo/backup.txt"
cd "$demo"
"./termsim" --config ../../scripts/demo/termsim.json >/dev/null 2>&1 &
termsim_pid=$!
trap 'kill $termsim_pid 2>/dev/null || true' EXIT
xvfb-run -a -s "-screen 0 1100x760x24" bash -c '
    ./yoklama & app=$!
    sleep 3
    # Collect once ("Kayıtları Aktar") so that the status column and the log fill.
    xdotool mousemove 274 32 click 1
    sleep 2
    import -window root -crop 1000x680+0+0 +repage "$0"
    kill $app' "$OLDPWD/$out"
echo "wrote $out"
