#!/usr/bin/env bash
# The window's tests under Wine and a virtual display: the real yoklama.exe,
# driven as a user drives it, with the mouse and the keyboard (xdotool), and
# watched on the screen (the darkest pixel of a part of it, as
# scripts/screenshot.sh does).
#   scripts/test-windows-window.sh [x86_64|i686]     default: x86_64
#
# x86_64: in a new Wine prefix of its own (Wine's fonts copied in, the COM
# stand-ins registered) and against termsim on loopback, the window opens with
# one terminal in its settings; a second one is added through the editor
# ("Yeni Terminal": address, port, model, "Kaydet"), the records are collected
# ("Kayıtları Aktar"), the window is shot once the status cells and the log
# are filled (build/windows-window-x86_64/window.png; docs/windows-window.png
# is one such picture), and closed with its confirmation
# ("Kapat", then "Evet"). Then: the program ended by itself, its settings file
# lists the new terminal, the data and backup files hold exactly the records
# termsim served (the lines the Linux yoklama-cli writes from the same
# terminals, byte for byte), the picture has the window's size.
# i686, the build users install (one program start through tools/wine32/wine32,
# under qemu): the window opens, is shot (build/windows-window-i686/window.png),
# has its size, draws its grid and buttons, and closes with its confirmation.
#
# A step that does not come in time fails the script, naming the step; the
# screen as it was is kept beside the picture as .failed.png.
# Installs what it needs first (scripts/install-windows-deps.sh; root or sudo)
# and builds the full static Qt for Windows when its cache is missing
# (scripts/build-qt-windows.sh full ..., about 10 minutes on 15 cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" = --inside ]; then
    inside=1
    shift
else
    inside=0
fi
target=${1:-x86_64}
case "$target" in
x86_64) preset=windows-gui ;;
i686) preset=windows-i686-gui ;;
*)
    echo "test-windows-window: unknown target $target (expected x86_64 or i686)" >&2
    exit 2
    ;;
esac
work=$root/build/windows-window-$target
bin=$root/build/$preset/bin
picture=$work/window.png
mono_font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
# The record folder, as a user may name it: C:\Kayıtlar\ in the prefix.
records=$work/wineprefix/drive_c/Kayıtlar

say() { echo "test-windows-window ($target): $*" >&2; }
fail() {
    say "$*"
    exit 1
}

# --- outside the virtual display: build, then run this script inside it -------

if [ "$inside" -eq 0 ]; then
    started=$SECONDS
    jobs=${YOKLAMA_JOBS:-2}
    export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
    scripts/install-windows-deps.sh
    scripts/build.sh "$preset" >/dev/null
    if [ "$target" = x86_64 ]; then
        [ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
        cmake --build build/dev -j"$jobs" --target termsim yoklama-cli yoklama_standin_controls >/dev/null
    fi
    say "built in $((SECONDS - started)) s"
    rm -rf "$work"
    mkdir -p "$work"
    # No window manager: the windows open where Wine puts them, with the frame
    # Wine draws itself. The screen leaves the window its designed size.
    xvfb-run -a -s "-screen 0 1100x760x24" "$0" --inside "$target" &
    display_pid=$!
    trap 'kill "$display_pid" 2>/dev/null || true; wait "$display_pid" 2>/dev/null || true' EXIT
    trap 'exit 130' INT TERM
    rc=0
    wait "$display_pid" || rc=$?
    trap - EXIT
    [ "$rc" -ne 0 ] || say "passed in $((SECONDS - started)) s"
    exit "$rc"
fi

# --- inside the virtual display ------------------------------------------------

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINESERVER=/usr/lib/wine/wineserver64
export WINEPREFIX=$work/wineprefix
# The tools that look at the screen run in the C locale (in a Turkish one
# ImageMagick's "fx" expressions print nothing, their names' "i" being another
# letter there); Wine and the program get the caller's locale.
if [ -n "${LC_ALL+set}" ]; then program_locale=(env "LC_ALL=$LC_ALL"); else program_locale=(env -u LC_ALL); fi
export LC_ALL=C.UTF-8
termsim_pid=
app_pid=
stop_all() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$termsim_pid" ] || kill "$termsim_pid" 2>/dev/null || true
    "$WINESERVER" -k >/dev/null 2>&1 || true
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Windows programs of the target: the 64-bit loader, or the 32-bit one under
# qemu (tools/wine32/wine32 sets its own loader).
run_windows_64() { WINELOADER=/usr/lib/wine/wine64 "${program_locale[@]}" /usr/lib/wine/wine64 "$@"; }
run_windows() {
    case "$target" in
    x86_64) WINELOADER=/usr/lib/wine/wine64 "${program_locale[@]}" /usr/lib/wine/wine64 "$@" ;;
    i686) "${program_locale[@]}" tools/wine32/wine32 "$@" ;;
    esac
}

# The session's prefix: new, with Wine's fonts (this Wine does not read its
# own font folder; without them Turkish letters are cut) and the COM servers
# the build lists, registered as a user registers a control (make_prefix
# register).
make_prefix() {
    local t=$SECONDS server
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p
    run_windows_64 wineboot >/dev/null 2>&1 </dev/null
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Wine has no Courier New, which the log panel's fixed-pitch font falls
    # back to on Windows: DejaVu Sans Mono stands in under that name.
    if [ -f "$mono_font" ]; then
        cp "$mono_font" "$WINEPREFIX/drive_c/windows/Fonts/"
        run_windows_64 reg add 'HKCU\Software\Wine\Fonts\Replacements' \
            /v "Courier New" /d "DejaVu Sans Mono" /f >/dev/null 2>&1 </dev/null
    fi
    if [ "${1:-}" = register ] && [ -f "$bin/com-servers.txt" ]; then
        while read -r server; do
            case "$target" in
            x86_64) run_windows regsvr32 /s "Z:${bin//\//\\}\\$server" ;;
            i686) run_windows 'C:\windows\syswow64\regsvr32.exe' /s "Z:${bin//\//\\}\\$server" ;;
            esac >/dev/null 2>&1 </dev/null || fail "regsvr32 $server failed"
        done <"$bin/com-servers.txt"
    fi
    say "prefix made in $((SECONDS - t)) s"
}

# termsim on loopback: the first terminal is in the settings the window
# starts with, the second is the one added through the editor. Both are of
# the M1 (SBXPC) model, whose control is the COM stand-in.
start_termsim() {
    cat >"$work/terminals.json" <<'EOF'
[
    {"family": "SBXPC", "device": 1,
     "generate": {"count": 40, "start": "2026-12-01T07:45:00", "persons": 20, "seed": 11}},
    {"family": "SBXPC", "device": 1,
     "generate": {"count": 300, "start": "2026-12-01T08:00:00", "persons": 60, "seed": 12}}
]
EOF
    local ready=$1
    : >"$ready"
    "$root/build/dev/bin/termsim" --config "$work/terminals.json" >"$ready" 2>"$ready.log" &
    termsim_pid=$!
    for _ in $(seq 1 300); do
        [ -s "$ready" ] && break
        kill -0 "$termsim_pid" 2>/dev/null || fail "termsim ended: $(cat "$ready.log")"
        sleep 0.1
    done
    [ -s "$ready" ] || fail "termsim did not say it was ready within 30 s"
    mapfile -t ports < <(grep -o '"port":[0-9]*' "$ready" | cut -d: -f2)
    [ "${#ports[@]}" -eq 2 ] || fail "termsim's ready line names ${#ports[@]} ports, not 2"
}

# A settings file listing the first terminal, its records into the folder
# given (both files in one).
write_settings() {
    local file=$1 out=$2 port=$3
    cat >"$file" <<EOF
[READERS]
count=1
[OUTPUT]
path=$out
pathFile=data.txt
backup=$out
backupFile=backup.txt
scSil=0
[READER_1]
siraNo=1
IP=127.0.0.1
Port=$port
cihazId=1
sifre=0
model=M1 (SBXPC)
EOF
}

# --- looking at the screen -------------------------------------------------------

# Where things are, relative to the main window's origin (its client area:
# with no window manager Wine draws no frame), measured with Wine's fonts at
# the window's designed size.
readonly DESIGNED_SIZE="1000 690"
readonly NEW_BUTTON="51 33"              # Yeni Terminal
readonly TRANSFER_BUTTON="243 33"        # Kayıtları Aktar
readonly CLOSE_BUTTON="801 33"           # Kapat
readonly AWAY="660 33"                   # the empty part of the button bar
readonly NEW_BUTTON_TEXT=70x12+12+27     # the text of Yeni Terminal
readonly TRANSFER_TEXT=74x12+206+27      # the text of Kayıtları Aktar
readonly HEADER_TEXT=40x10+14+68         # S.No in the grid's header
readonly ROW_Y=(94 115)                  # the middle of grid rows 1 and 2
readonly IP_X=76 STATUS_X=692            # inside the IP and the status column
readonly LOG_TEXT=400x40+300+296         # the first lines of the log panel
# In the editor and the question box, from their bottom right corner.
readonly SAVE_FROM_CORNER="97 20"        # Kaydet
readonly YES_FROM_CORNER="143 23"        # Evet

# A top-level window of the program by its title: its origin and size, or
# false while it is not on the screen.
geometry() {
    local id
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] || return 1
    xdotool getwindowgeometry --shell "$id" 2>/dev/null | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p' | tr '\n' ' '
}
window_x=0 window_y=0 window_w=0 window_h=0
main_window_shown() {
    local g
    g=$(geometry "^Yoklama - ") || return 1
    read -r window_x window_y window_w window_h <<<"$g"
    # Drawn, not only mapped: the buttons' and the grid header's texts.
    has_text "$NEW_BUTTON_TEXT" && has_text "$HEADER_TEXT"
}
box_x=0 box_y=0 box_w=0 box_h=0
box_shown() {
    local g
    g=$(geometry "$1") || return 1
    read -r box_x box_y box_w box_h <<<"$g"
}
box_gone() { ! geometry "$1" >/dev/null; }
# The darkest and the lightest pixel of a part of the screen given relative
# to the main window's origin (WxH+X+Y): 0 (black) to 100 (white). Text is
# black on a light ground; empty cells, an empty log and disabled buttons are
# light only, and a window not drawn yet is black only.
shades() {
    local size=${1%%+*} offset=${1#*+}
    local x=${offset%%+*} y=${offset#*+}
    import -window root -crop "${size}+$((window_x + x))+$((window_y + y))" +repage \
        -colorspace gray -format "%[fx:int(100*minima)] %[fx:int(100*maxima)]" info: 2>/dev/null
}
has_text() {
    local dark light
    read -r dark light <<<"$(shades "$1")" || return 1
    [ -n "$dark" ] && [ -n "$light" ] && [ "$dark" -lt 40 ] && [ "$light" -gt 60 ]
}
cell() { echo "60x10+$1+$((ROW_Y[$2] - 5))"; }
row_added() { has_text "$(cell "$IP_X" 1)"; }
cells_filled() { has_text "$(cell "$STATUS_X" 0)" && has_text "$(cell "$STATUS_X" 1)"; }
transfer_ended() { cells_filled && has_text "$TRANSFER_TEXT" && has_text "$LOG_TEXT"; }
app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

step_started=$SECONDS
# wait_for STEP SECONDS CHECK...: polls CHECK until it holds.
wait_for() {
    local step=$1 limit=$2 end=$((SECONDS + $2))
    shift 2
    until "$@"; do
        if [ "$SECONDS" -ge "$end" ]; then
            import -window root "${picture%.png}.failed.png" 2>/dev/null || true
            fail "$step did not come within $limit s; the screen is in ${picture%.png}.failed.png"
        fi
        sleep 0.3
    done
    say "$step: $((SECONDS - step_started)) s"
    step_started=$SECONDS
}
# Clicks at a point relative to the main window's origin, or to a box's
# bottom right corner.
click() { xdotool mousemove "$((window_x + ${1% *}))" "$((window_y + ${1#* }))" click 1; }
click_in_box() { xdotool mousemove "$((box_x + box_w - ${1% *}))" "$((box_y + box_h - ${1#* }))" click 1; }
# The main window alone, with the pointer away from the buttons (a button
# under it is drawn raised).
shoot_window() {
    xdotool mousemove "$((window_x + ${AWAY% *}))" "$((window_y + ${AWAY#* }))"
    sleep 0.3
    import -window root -crop "${window_w}x${window_h}+${window_x}+${window_y}" +repage "$1"
}

# The program's own settings file after the run: the user's application-data
# folder once the program keeps it there (the one beside it copied there on
# the first start), beside the program before.
settings_used() {
    local appdata
    appdata=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Yoklama/yoklama.ini' 2>/dev/null | head -n 1)
    if [ -n "$appdata" ]; then echo "$appdata"; else echo "$work/app/yoklama.ini"; fi
}
# The value of KEY in the section of a settings file that has Port=PORT.
terminal_value() {
    tr -d '\r' <"$1" | awk -v port="$2" -v key="$3" '
        /^\[/ { if (found) exit; section = $0; n = 0; delete v; next }
        { i = index($0, "="); if (i) v[substr($0, 1, i - 1)] = substr($0, i + 1) }
        v["Port"] == port && (key in v) { found = 1; value = v[key] }
        END { if (found) print value }'
}

# --- the steps -----------------------------------------------------------------

start_app() {
    mkdir -p "$work/app" "$records"
    cp "$bin/yoklama.exe" "$work/app/"
    write_settings "$work/app/yoklama.ini" "C:\\Kayıtlar\\" "$1"
    step_started=$SECONDS
    case "$target" in
    x86_64) (cd "$work/app" && WINELOADER=/usr/lib/wine/wine64 exec "${program_locale[@]}" /usr/lib/wine/wine64 yoklama.exe) ;;
    # qemu emulates a CPU with AVX2 by default, and Qt's AVX2 drawing code
    # (a masked load, vpmaskmovd, at the end of a line) faults under it, which
    # Wine reports as an illegal instruction: the window gets a CPU without
    # AVX, as many of the users' computers are.
    i686) (cd "$work/app" && QEMU_CPU=Westmere exec "${program_locale[@]}" "$root/tools/wine32/wine32" yoklama.exe) ;;
    esac >"$work/app.log" 2>&1 </dev/null &
    app_pid=$!
}

close_with_confirmation() {
    click "$CLOSE_BUTTON"
    wait_for "the question before closing" 60 box_shown "^Program kapatılacak!$"
    sleep 0.3
    click_in_box "$YES_FROM_CORNER"
    wait_for "the program's end after Evet" "$1" app_ended
    local rc=0
    wait "$app_pid" || rc=$?
    app_pid=
    [ "$rc" -eq 0 ] || fail "yoklama.exe ended with exit code $rc"
}

check_picture() {
    local size
    size=$(identify -format "%w %h" "$1")
    # The designed size, or the screen's free part where that is smaller: the
    # screen here leaves the designed size.
    [ "$size" = "$DESIGNED_SIZE" ] || fail "the window is ${size/ /x}, not ${DESIGNED_SIZE/ /x}: $1"
}

test_x86_64() {
    make_prefix register
    start_termsim "$work/termsim.ready"
    start_app "${ports[0]}"
    wait_for "the window" 90 main_window_shown

    # A terminal added through the editor: address, port, device, model.
    click "$NEW_BUTTON"
    wait_for "the editor (Yeni Terminal)" 30 box_shown "^Terminal Bilgileri$"
    sleep 0.5
    xdotool key Tab ctrl+a
    xdotool type --delay 20 "127.0.0.1"
    xdotool key Tab ctrl+a
    xdotool type --delay 20 "${ports[1]}"
    xdotool key Tab ctrl+a
    xdotool type --delay 20 "1"
    # Past the password, to the model: the first, M1 (SBXPC).
    xdotool key Tab Tab Home
    sleep 0.3
    click_in_box "$SAVE_FROM_CORNER"
    wait_for "the new terminal in the grid (Kaydet)" 30 row_added

    click "$TRANSFER_BUTTON"
    wait_for "the end of the transfer (status cells filled, log filled, buttons enabled)" 120 transfer_ended
    shoot_window "$picture"
    close_with_confirmation 60

    # The settings the program wrote list the terminal the editor added.
    local settings
    settings=$(settings_used)
    [ "$(terminal_value "$settings" "${ports[1]}" IP)" = 127.0.0.1 ] ||
        fail "$settings lists no terminal at 127.0.0.1:${ports[1]}"
    [ "$(terminal_value "$settings" "${ports[1]}" model)" = "M1 (SBXPC)" ] ||
        fail "$settings: the terminal at port ${ports[1]} is not of the model M1 (SBXPC)"
    say "settings: $settings lists the new terminal (127.0.0.1:${ports[1]}, M1 (SBXPC))"

    # Every record termsim handed out, once, in both files.
    local served=0 port mark lines
    for port in "${ports[@]}"; do
        mark=$("$root/build/dev/bin/termsim" state "127.0.0.1:$port" | grep -o '"readMark":[0-9]*' | cut -d: -f2)
        served=$((served + mark))
    done
    for file in data.txt backup.txt; do
        [ -f "$records/$file" ] || fail "no $file in $records"
        lines=$(wc -l <"$records/$file")
        [ "$lines" -eq "$served" ] || fail "$file has $lines lines; termsim handed out $served records"
    done
    kill "$termsim_pid" 2>/dev/null || true
    wait "$termsim_pid" 2>/dev/null || true
    termsim_pid=

    # The same lines as the Linux program's from the same terminals.
    start_termsim "$work/termsim-linux.ready"
    mkdir -p "$work/linux"
    write_settings "$work/linux/yoklama.ini" "$work/linux/" "${ports[0]}"
    sed -i 's/^count=1$/count=2/' "$work/linux/yoklama.ini"
    printf '[READER_2]\nsiraNo=2\nIP=127.0.0.1\nPort=%s\ncihazId=1\nsifre=0\nmodel=M1 (SBXPC)\n' \
        "${ports[1]}" >>"$work/linux/yoklama.ini"
    "$root/build/dev/bin/yoklama-cli" collect --settings "$work/linux/yoklama.ini" --quiet ||
        fail "the Linux yoklama-cli did not collect"
    for file in data.txt backup.txt; do
        cmp -s "$records/$file" "$work/linux/$file" ||
            fail "$file differs from the Linux yoklama-cli's ($work/out/$file, $work/linux/$file)"
    done
    say "records: $served lines in data.txt and backup.txt, the Linux yoklama-cli's byte for byte"
    check_picture "$picture"
    say "picture: $picture ($(identify -format "%wx%h" "$picture"))"
}

test_i686() {
    # No terminal is contacted, so no COM server is registered (each
    # registration would be a 32-bit program start); the settings list one
    # terminal, on loopback.
    make_prefix
    start_app 1
    wait_for "the window (one 32-bit program start under qemu)" 400 main_window_shown
    sleep 0.5
    shoot_window "$picture"
    check_picture "$picture"
    has_text "$TRANSFER_TEXT" || fail "the window's buttons are not drawn"
    has_text "$(cell "$IP_X" 0)" || fail "the grid's first row is not drawn"
    close_with_confirmation 180
    say "picture: $picture ($(identify -format "%wx%h" "$picture"))"
}

"test_$target"
