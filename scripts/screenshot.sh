#!/usr/bin/env bash
# Takes the README's pictures of the main window under Xvfb: after one click on
# the transfer button has collected the demo terminals (docs/main-window.png),
# and the enrolment page after a read of the Quorvex terminal's template
# (docs/enrol-page.png).
#   scripts/screenshot.sh [main-window.png [enrol-page.png]]
# Each picture is taken once what it shows has happened on the screen (the
# status cells filled, the buttons enabled again, the memo filled); a step that
# does not come within its time fails the script, naming the step and keeping
# the screen as it was in the picture's place with .failed.png.
set -euo pipefail
cd "$(dirname "$0")/.."
main_out="$(realpath -m "${1:-docs/main-window.png}")"
enrol_out="$(realpath -m "${2:-docs/enrol-page.png}")"
scripts/install-deps.sh
scripts/build.sh dev >/dev/null
demo="$(pwd)/build/demo"
rm -f "$demo/yoklama.ini" "$demo/data.txt" "$demo/backup.txt"
scripts/demo.sh --headless >/dev/null
rm -f "$demo/data.txt" "$demo/backup.txt"
cd "$demo"
"./termsim" --config ../../scripts/demo/termsim.json >termsim.out 2>&1 &
termsim_pid=$!
trap 'kill $termsim_pid 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -s termsim.out ] && break
    sleep 0.1
done

export MAIN_OUT="$main_out" ENROL_OUT="$enrol_out"
# The script below runs inside the virtual display: its expansions are its own.
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1100x760x24" bash -euo pipefail -c '
    # Where things are on the screen: the window opens at the top left corner,
    # 1000x690, with no window manager to move it.
    readonly CROP=1000x690+0+0
    readonly TRANSFER_BUTTON="274 32"       # Kayıtları Aktar
    readonly CLOCK_BUTTON_TEXT=108x12+340+26 # the text of Saat & Tarih Ayarla
    readonly STATUS_X=604                    # the status column, inside it
    readonly FIRST_ROW_Y=90 ROW_HEIGHT=20    # the middle of grid row 1
    readonly COLLECTED_ROWS=5                # rows 1 to 5; FaceID (row 6) is not collected
    readonly QUORVEX_ROW="200 130"           # grid row 3
    readonly ENROL_TAB="155 219"             # Parmak İzi Verisi
    readonly READ_BUTTON="39 308"            # Oku, on that page
    readonly MEMO_TEXT=200x40+24+330         # the first lines of the memo

    # The darkest pixel of a part of the screen: 0 (black) to 100 (white). Text
    # is black; the grid rows, the disabled buttons and an empty memo are light.
    darkest() {
        import -window root -crop "$1" +repage -colorspace gray -format "%[fx:int(100*minima)]" info:
    }
    has_text() { [ "$(darkest "$1")" -lt 40 ]; }
    cells_filled() {
        local row
        for row in $(seq "$COLLECTED_ROWS"); do
            has_text "80x10+${STATUS_X}+$((FIRST_ROW_Y + (row - 1) * ROW_HEIGHT - 5))" || return 1
        done
    }
    run_ended() { cells_filled && has_text "$CLOCK_BUTTON_TEXT"; }
    read_ended() { has_text "$MEMO_TEXT" && has_text "$CLOCK_BUTTON_TEXT"; }
    window_shown() { xdotool search --onlyvisible --name "^Yoklama - " >/dev/null 2>&1; }
    # wait_for STEP SECONDS CHECK PICTURE: polls CHECK until it holds.
    wait_for() {
        local step=$1 limit=$2 check=$3 picture=$4 end=$((SECONDS + $2))
        until "$check"; do
            if [ "$SECONDS" -ge "$end" ]; then
                echo "screenshot.sh: $step did not come within $limit s; the screen is in ${picture%.png}.failed.png" >&2
                import -window root -crop "$CROP" +repage "${picture%.png}.failed.png" || true
                exit 1
            fi
            sleep 0.2
        done
    }
    click() { xdotool mousemove $1 click 1; }
    shoot() { import -window root -crop "$CROP" +repage "$1"; }

    ./yoklama & app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    wait_for "the window" 20 window_shown "$MAIN_OUT"
    sleep 0.5
    # Collect once, so that the status column and the log fill.
    click "$TRANSFER_BUTTON"
    wait_for "the end of the transfer (status cells of rows 1-$COLLECTED_ROWS filled, buttons enabled)" \
        60 run_ended "$MAIN_OUT"
    # Away from the buttons, so that none is drawn raised under the pointer.
    xdotool mousemove 980 700
    sleep 0.3
    shoot "$MAIN_OUT"

    click "$QUORVEX_ROW"
    click "$ENROL_TAB"
    sleep 0.3
    click "$READ_BUTTON"
    wait_for "the template in the memo (Oku on the Quorvex terminal)" 30 read_ended "$ENROL_OUT"
    xdotool mousemove 980 700
    sleep 0.3
    shoot "$ENROL_OUT"
'
echo "wrote $main_out and $enrol_out"
