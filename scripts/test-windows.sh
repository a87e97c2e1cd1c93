#!/usr/bin/env bash
# The Windows tests, built with MinGW-w64 and run under Wine here, for each
# target: x86_64, then i686 (32-bit, the build users install, run through
# tools/wine32/wine32: Wine's 32-bit loader under qemu-i386).
#   1. the Windows platform layer's and the stand-ins' tests (tests/windows/);
#   2. the Windows build (yoklama-cli.exe and the stand-ins: the controls as an
#      in-process COM server, FKAttend.dll, the spreadsheet's automation
#      server) against the Linux build on the same terminals: the same files
#      byte for byte; and its check-controls against the stand-ins, controls
#      made to differ, another bitness and a file gone (tests/e2e/windows/).
# Then, for x86_64 and when its full static Qt is built, the window's tests
# (scripts/test-windows-window.sh x86_64); the 32-bit window's test is too
# slow for every run (scripts/test-windows-window.sh i686).
# Installs what it needs first (needs root or sudo) and builds the static Qt
# Core for Windows when its cache is missing (scripts/build-qt-windows.sh).
#   scripts/test-windows.sh [x86_64|i686|all]     default: all
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
case "${1:-all}" in
x86_64 | i686) targets=("$1") ;;
all) targets=(x86_64 i686) ;;
*)
    echo "test-windows: unknown target $1 (expected x86_64, i686 or all)" >&2
    exit 2
    ;;
esac
jobs=${YOKLAMA_JOBS:-2}

scripts/install-windows-deps.sh

# A Windows program cannot start a Linux one: termsim, from the Linux build,
# is started by this script, and the tests get its ready line (each
# terminal's port) in the environment.
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build/dev -j"$jobs" --target termsim
termsim_pid=

# Wine's session is started here, not by the tests: its helper processes would
# otherwise inherit ctest's pipes (every test slower, once a ctest that never
# ended). Each build folder has its prefix of its own, reused.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
sessions=()
stop_sessions() {
    [ -z "$termsim_pid" ] || kill "$termsim_pid" 2>/dev/null || true
    for prefix in "${sessions[@]}"; do
        WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
    done
}
trap stop_sessions EXIT
start_session() {
    export WINEPREFIX="$1"
    mkdir -p "$WINEPREFIX"
    sessions+=("$WINEPREFIX")
    "$WINESERVER" -p
    "$WINELOADER" wineboot >/dev/null 2>&1 </dev/null
}
# Registers an in-process COM server in the session's prefix, as a user
# registers a control (Z: is the Linux root in a Wine prefix).
# A 32-bit server is registered by the 32-bit regsvr32, which records it in
# the registry's 32-bit view.
register() {
    case "$target" in
    x86_64) "$WINELOADER" regsvr32 /s "Z:${1//\//\\}" >/dev/null 2>&1 </dev/null ;;
    i686) tools/wine32/wine32 'C:\windows\syswow64\regsvr32.exe' /s "Z:${1//\//\\}" >/dev/null </dev/null ;;
    esac || {
        echo "regsvr32 $1 failed" >&2
        return 1
    }
}
# Runs a Windows program of the target.
run_windows() {
    case "$target" in
    x86_64) "$WINELOADER" "$@" ;;
    i686) tools/wine32/wine32 "$@" ;;
    esac
}
# Registers the COM servers a build lists in bin/com-servers.txt.
register_servers() {
    local server
    [ -f "$1/com-servers.txt" ] || return 0
    while read -r server; do
        register "$1/$server"
    done <"$1/com-servers.txt"
}

test_target() {
    target=$1
    suffix=
    runner=$WINELOADER
    if [ "$target" = i686 ]; then
        suffix=-i686
        runner=$root/tools/wine32/wine32
    fi
    echo "== Windows platform layer ($target)"
    platform_build=build/windows-platform$suffix
    cmake -S tests/windows -B "$platform_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-$target.cmake" >/dev/null
    cmake --build "$platform_build" -j"$jobs"
    start_session "$root/$platform_build/wineprefix"
    register "$root/$platform_build/bin/comprobe.dll"
    register_servers "$root/$platform_build/bin"
    ready="$platform_build/termsim.ready"
    : >"$ready"
    build/dev/bin/termsim --config tests/windows/standins-terminals.json >"$ready" 2>"$platform_build/termsim.log" &
    termsim_pid=$!
    for _ in $(seq 1 300); do
        [ -s "$ready" ] && break
        kill -0 "$termsim_pid" 2>/dev/null || { cat "$platform_build/termsim.log" >&2; exit 1; }
        sleep 0.1
    done
    YOKLAMA_TERMSIM_READY=$(head -n 1 "$ready") ctest --test-dir "$platform_build" --output-on-failure
    kill "$termsim_pid" 2>/dev/null || true
    termsim_pid=

    echo "== Windows program against the Linux one ($target)"
    scripts/build.sh "windows$suffix"
    [ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
    cmake --build build/dev -j"$jobs" --target windows_same_files_test windows_check_controls_test
    start_session "$root/build/windows$suffix/wineprefix"
    register_servers "$root/build/windows$suffix/bin"
    # Finger Keeper lines carry the date in the regional short date's separator:
    # "-" in Linux's Turkish locale, "." on a Turkish Windows. The Windows user
    # here gets the Linux locale's short date, as a user may set it in the
    # Control Panel, so that both sides write the same lines. (Wine resets these
    # values when the user's locale changes: they are set in the test's locale.)
    export LC_ALL=tr_TR.UTF-8
    short_date=$(locale d_fmt)
    windows_short_date=$(sed 's/%d/dd/; s/%m/MM/; s/%Y/yyyy/' <<<"$short_date")
    date_separator=$(sed 's/^%d\(.\).*/\1/' <<<"$short_date")
    "$WINELOADER" reg add 'HKCU\Control Panel\International' /v sShortDate /d "$windows_short_date" /f \
        >/dev/null 2>&1 </dev/null
    "$WINELOADER" reg add 'HKCU\Control Panel\International' /v sDate /d "$date_separator" /f \
        >/dev/null 2>&1 </dev/null
    # Passwords protected for this prefix's user, as the window stores them.
    for password in 4321 1234; do
        run_windows "$platform_build/bin/protect-password.exe" "$password" \
            >"build/windows$suffix/protected-$password.txt" 2>/dev/null </dev/null
        export "YOKLAMA_WINDOWS_PROTECTED_$password=$(tr -d '\r\n' <"build/windows$suffix/protected-$password.txt")"
    done
    YOKLAMA_WINDOWS_BIN="$root/build/windows$suffix/bin" YOKLAMA_WINDOWS_RUNNER="$runner" \
        build/dev/bin/windows_same_files_test
    # check-controls in the same prefix, after the comparison: its tests
    # register other controls in the stand-ins' place for a moment and the
    # stand-ins again after each, which costs a few seconds, where a prefix of
    # its own would cost its making (and, for i686, its 32-bit half).
    YOKLAMA_WINDOWS_BIN="$root/build/windows$suffix/bin" YOKLAMA_WINDOWS_RUNNER="$runner" \
        YOKLAMA_WINDOWS_TARGET="$target" build/dev/bin/windows_check_controls_test
    for prefix in "${sessions[@]}"; do
        WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
    done
    sessions=()
}

for target in "${targets[@]}"; do
    test_target "$target"
done

# The nightly task (packaging/windows/yoklama-gece.xml) through Wine's
# schtasks, in a prefix of its own. Wine 8 takes the file (its UTF-16 and the
# Turkish letters of the description) and stores the registration details and
# settings, but drops the trigger, the principal and the action's command and
# arguments, refuses /RU and /RP, and prints nothing for /Query: those are
# checked without Wine by tests/e2e/verify_task_xml.py (ctest). A file that is
# not well-formed makes it spin forever, hence the timeout.
check_task_xml() {
    echo "== the nightly task through Wine's schtasks"
    local task='Yoklama\GeceToplama' file=$root/packaging/windows/yoklama-gece.xml
    local stored=$root/build/windows-task/wineprefix/drive_c/windows/system32/tasks/Yoklama/GeceToplama
    start_session "$root/build/windows-task/wineprefix"
    rm -f "$stored"
    timeout 120 "$WINELOADER" schtasks.exe /Create /XML "Z:${file//\//\\}" /TN "$task" /F >/dev/null 2>&1 </dev/null || {
        echo "schtasks /Create /XML refused $file" >&2
        return 1
    }
    python3 tests/e2e/verify_task_xml.py --stored-by-wine "$stored" "$file"
    timeout 120 "$WINELOADER" schtasks.exe /Delete /TN "$task" /F >/dev/null 2>&1 </dev/null
    [ ! -e "$stored" ] || { echo "schtasks /Delete left $stored" >&2; return 1; }
    "$WINESERVER" -k >/dev/null 2>&1 || true
    sessions=()
}
check_task_xml

# The window needs the full static Qt, which this script does not build (about
# 10 minutes on 15 cores); without it the window's tests are left out.
if [[ " ${targets[*]} " == *" x86_64 "* ]]; then
    if scripts/build-qt-windows.sh full x86_64 --cached >/dev/null; then
        echo "== The window under Wine (x86_64)"
        YOKLAMA_JOBS=$jobs scripts/test-windows-window.sh x86_64
    else
        echo "== The window's tests skipped: no full Qt for x86_64 (scripts/build-qt-windows.sh full x86_64 builds it, about 10 minutes on 15 cores)"
    fi
fi
