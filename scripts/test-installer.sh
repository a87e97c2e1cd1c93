#!/usr/bin/env bash
# Tests the Windows installer under Wine, in a new prefix of its own, as an
# administrator installs and removes it on a 64-bit Windows:
#   1. silent install (/S) through tools/wine32/wine32 (the installer is 32-bit);
#   2. the files in C:\Program Files (x86)\Yoklama (those of the zip beside the
#      installer, byte for byte, when it is there, and the uninstaller), no
#      DLL among them, the uninstall entry in the registry's 32-bit view, the
#      Start-menu shortcuts; installing again over it replaces the programs;
#   3. the installed yoklama-cli.exe: --version, then a collection from a
#      termsim terminal (Finger Keeper, through the FKAttend.dll stand-in of
#      build/windows-i686-gui/bin, copied into the program's folder as a user
#      puts the maker's library there), with the settings and record files in
#      %APPDATA%\Yoklama as the program keeps them;
#   4. an uninstall without a nightly task ends with 0, saying nothing of
#      one; installed again;
#   5. silent uninstall (Uninstall.exe /S, as the control panel's
#      QuietUninstallString runs it): the programs, the documents, the
#      shortcuts, the uninstall entry and the nightly task (registered from
#      the installed yoklama-gece.xml as docs/windows-guide.md says) gone; the
#      settings and record files kept, and the library the user put into the
#      program's folder with it.
# Before any of it, and on the installed Uninstall.exe: the texts of the
# pages are our own Turkish, none of the installer tool's misspelt ones
# (tests/e2e/installer_texts.sh).
# Every step's time is printed. 32-bit programs start slowly here (Wine's
# 32-bit loader under qemu-i386): the test starts eight (the installer three
# times, yoklama-cli.exe twice, the uninstaller three times).
#
#   scripts/test-installer.sh INSTALLER [--keep]
#     --keep  leave the prefix (build/installer-test/prefix) for a look
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

installer=
keep=0
for arg in "$@"; do
    case "$arg" in
    --keep) keep=1 ;;
    -h | --help)
        sed -n '2,30p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "test-installer: unknown option $arg" >&2
        exit 2
        ;;
    *) installer=$arg ;;
    esac
done
[ -n "$installer" ] || {
    echo "usage: scripts/test-installer.sh INSTALLER [--keep]" >&2
    exit 2
}
[ -f "$installer" ] || {
    echo "test-installer: no installer at $installer" >&2
    exit 2
}
installer=$(realpath "$installer")

say() { echo "test-installer: $*" >&2; }
failures=0
fail() {
    say "FAIL: $*"
    failures=$((failures + 1))
}
die() {
    say "$*"
    exit 1
}
declare -a timings=()
step() {
    local name=$1 t0 t1
    shift
    say "== $name"
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    timings+=("$(printf '%-34s %7.1f s' "$name" "$(echo "$t1 - $t0" | bc)")")
}

work=$root/build/installer-test
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No menu entries on the Linux desktop for the shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINESERVER=/usr/lib/wine/wineserver64
export WINELOADER=/usr/lib/wine/wine64
wine64=/usr/lib/wine/wine64
termsim_pid=
session=0
finish() {
    [ -z "$termsim_pid" ] || kill "$termsim_pid" 2>/dev/null || true
    [ -z "${holder_pid:-}" ] || kill "$holder_pid" 2>/dev/null || true
    [ "$session" -eq 0 ] || "$WINESERVER" -k >/dev/null 2>&1 || true
    if [ "$keep" -eq 0 ]; then rm -rf "$WINEPREFIX"; fi
}
trap finish EXIT

# A 64-bit Windows program of the session (Wine's own tools); its output goes
# to a file, read after it ended.
win64() {
    local outfile=$1
    shift
    "$wine64" "$@" >"$outfile" 2>/dev/null </dev/null
}
unix_path() {
    win64 "$work/path.txt" winepath -u "$1" || true
    tr -d '\r' <"$work/path.txt" | head -n 1
}

# --- the installer's details ----------------------------------------------------

# Its version resource (UTF-16 strings: each key, then its value), which
# Windows shows under Properties > Details.
check_details() {
    local version
    version=$(basename "$installer" .exe | sed 's/^Yoklama-Kurulum-//')
    strings -a -el "$installer" >"$work/details.txt"
    value() { awk -v k="$1" 'found { print; exit } $0 == k { found = 1 }' "$work/details.txt"; }
    [ "$(value ProductName)" = Yoklama ] || fail "ProductName is '$(value ProductName)'"
    [ "$(value ProductVersion)" = "$version" ] || fail "ProductVersion is '$(value ProductVersion)'"
    [ "$(value FileVersion)" = "$version" ] || fail "FileVersion is '$(value FileVersion)'"
    [[ "$(value Comments)" == Qt\ [0-9]*mingw32*NSIS\ * ]] || fail "Comments lack the versions of Qt, the compiler and NSIS: '$(value Comments)'"
}
mkdir -p "$work"
step "installer details" check_details

# The texts of the pages, unpacked from the program: our own Turkish (the
# finish page's among them), none of the tool's misspelt translation.
installer_texts() {
    tests/e2e/installer_texts.sh "$installer" || fail "the installer's texts (above)"
}
step "installer texts" installer_texts

# --- the prefix ---------------------------------------------------------------

new_prefix() {
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p
    session=1
    "$wine64" wineboot >/dev/null 2>&1 </dev/null
}
step "new prefix (64-bit)" new_prefix

# --- install ------------------------------------------------------------------

# The first 32-bit program in a prefix also makes its 32-bit half.
install() {
    local rc=0
    tools/wine32/wine32 "$installer" /S </dev/null >"$work/install.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || die "the installer ended with $rc"
}
step "silent install (/S, 32-bit)" install

win64 "$work/pf.txt" cmd /c 'echo %ProgramFiles(x86)%'
pf86=$(tr -d '\r' <"$work/pf.txt" | head -n 1)
[ "$pf86" = 'C:\Program Files (x86)' ] || fail "ProgramFiles(x86) is '$pf86'"
instdir_win='C:\Program Files (x86)\Yoklama'
instdir=$(unix_path "$instdir_win")
[ -d "$instdir" ] || die "nothing installed in $instdir_win ($instdir)"

zip_top=
check_files() {
    local expected=(yoklama.exe yoklama-cli.exe Uninstall.exe README.md KAYNAKLAR.txt
        docs/windows-guide.md docs/windows.md docs/schedule.md lisanslar/LGPL-3.txt lisanslar/GPL-3.txt lisanslar/Qt-telif.txt)
    local f zip
    for f in "${expected[@]}"; do
        [ -s "$instdir/$f" ] || fail "$instdir_win\\$f is missing"
    done
    if find "$instdir" -iname '*.dll' | grep . >&2; then fail "the installer put a DLL into $instdir_win"; fi
    # The zip beside the installer carries the same files.
    zip=$(dirname "$installer")/$(basename "$installer" .exe | sed 's/^Yoklama-Kurulum-\(.*\)$/Yoklama-\1-windows-i686.zip/')
    if [ -f "$zip" ]; then
        rm -rf "$work/zip"
        mkdir -p "$work/zip"
        unzip -q "$zip" -d "$work/zip"
        local top
        top=$(find "$work/zip" -mindepth 1 -maxdepth 1)
        zip_top=$top
        (cd "$top" && find . -type f | sort) >"$work/zip.list"
        (cd "$instdir" && find . -type f ! -name Uninstall.exe | sort) >"$work/installed.list"
        diff "$work/zip.list" "$work/installed.list" >&2 || fail "the installed files are not those of $(basename "$zip")"
        while read -r f; do
            cmp -s "$top/$f" "$instdir/$f" || fail "$f differs from the zip's"
        done <"$work/zip.list"
    else
        say "no $(basename "$zip") beside the installer: the files are not compared with it"
    fi
}
step "installed files" check_files

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Yoklama'
check_registry() {
    # The 32-bit installer writes to the registry's 32-bit view
    # (Wow6432Node), where the control panel reads it too.
    win64 "$work/reg.txt" reg query "$uninstall_key" /reg:32 || fail "no uninstall entry in the 32-bit view"
    tr -d '\r' <"$work/reg.txt" >"$work/reg.clean"
    local version
    version=$(basename "$installer" .exe | sed 's/^Yoklama-Kurulum-//')
    local want=(
        "DisplayName REG_SZ Yoklama $version"
        "DisplayVersion REG_SZ $version"
        "Publisher REG_SZ Yoklama"
        "InstallLocation REG_SZ $instdir_win"
        "DisplayIcon REG_SZ $instdir_win\\yoklama.exe,0"
        "UninstallString REG_SZ \"$instdir_win\\Uninstall.exe\""
        "QuietUninstallString REG_SZ \"$instdir_win\\Uninstall.exe\" /S"
        "NoModify REG_DWORD 0x1"
        "NoRepair REG_DWORD 0x1"
    )
    local line
    for line in "${want[@]}"; do
        awk '{ $1 = $1; print }' "$work/reg.clean" | grep -qxF "$line" || fail "uninstall entry lacks: $line"
    done
    # EstimatedSize in KB: at least the two programs.
    local size programs
    size=$(awk '$1 == "EstimatedSize" && $3 ~ /^0x[0-9a-fA-F]+$/ { print $3 }' "$work/reg.clean")
    [ -z "$size" ] || size=$((size))
    programs=$((($(stat -c %s "$instdir/yoklama.exe") + $(stat -c %s "$instdir/yoklama-cli.exe")) / 1024))
    [ -n "$size" ] && [ "$size" -ge "$programs" ] || fail "EstimatedSize is '${size:-missing}' KB, the programs alone are $programs KB"
    # Nothing in the 64-bit view.
    if win64 "$work/reg64.txt" reg query "$uninstall_key" /reg:64; then fail "an uninstall entry in the 64-bit view too"; fi
}
step "uninstall entry (registry)" check_registry

programs_win='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Yoklama'
check_shortcuts() {
    local menu
    menu=$(unix_path "$programs_win")
    [ -f "$menu/Yoklama.lnk" ] || fail "no Start-menu shortcut $programs_win\\Yoklama.lnk"
    [ -f "$menu/Yoklama'yı Kaldır.lnk" ] || fail "no Start-menu shortcut to the uninstaller"
    # A shell link keeps its target's path (also as UTF-16).
    if [ -f "$menu/Yoklama.lnk" ]; then
        { strings -a "$menu/Yoklama.lnk"; strings -a -el "$menu/Yoklama.lnk"; } >"$work/lnk.txt"
        grep -qiF 'Yoklama\yoklama.exe' "$work/lnk.txt" || fail "Yoklama.lnk does not point to yoklama.exe"
    fi
}
step "Start-menu shortcuts" check_shortcuts

# A new install over an older one replaces its programs.
reinstall() {
    local rc=0
    printf 'older version\r\n' >"$instdir/yoklama-cli.exe"
    tools/wine32/wine32 "$installer" /S </dev/null >"$work/reinstall.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || die "the installer ended with $rc when run again"
    if [ -n "$zip_top" ]; then
        cmp -s "$zip_top/yoklama-cli.exe" "$instdir/yoklama-cli.exe" || fail "installing again did not replace yoklama-cli.exe"
    else
        [ "$(stat -c %s "$instdir/yoklama-cli.exe")" -gt 1000000 ] || fail "installing again did not replace yoklama-cli.exe"
    fi
}
step "install over it again (/S, 32-bit)" reinstall

# --- the installed program ----------------------------------------------------

appdata_win=
appdata=
run_version() {
    local version
    version=$(basename "$installer" .exe | sed 's/^Yoklama-Kurulum-//')
    tools/wine32/wine32 "$instdir_win\\yoklama-cli.exe" --version </dev/null >"$work/version.txt" 2>&1 ||
        fail "yoklama-cli.exe --version ended with $?"
    tr -d '\r' <"$work/version.txt" | grep -qx "yoklama-cli $version" || fail "--version printed: $(cat "$work/version.txt")"
}
step "yoklama-cli.exe --version (32-bit)" run_version

# A Finger Keeper terminal of termsim, natively here on the loopback.
build_termsim() {
    [ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
    cmake --build build/dev -j"${YOKLAMA_JOBS:-6}" --target termsim >/dev/null
}
start_termsim() {
    cat >"$work/termsim.json" <<'EOF'
{
  "terminals": [
    {"family": "FKAttend", "listen": "127.0.0.1:0", "device": 1, "password": 0,
     "generate": {"count": 25, "start": "2026-12-01T08:00:00", "persons": 5, "seed": 7}}
  ]
}
EOF
    : >"$work/termsim.ready"
    build/dev/bin/termsim --config "$work/termsim.json" >"$work/termsim.ready" 2>"$work/termsim.log" &
    termsim_pid=$!
    for _ in $(seq 1 300); do
        [ -s "$work/termsim.ready" ] && break
        kill -0 "$termsim_pid" 2>/dev/null || die "termsim did not start: $(cat "$work/termsim.log")"
        sleep 0.1
    done
    [ -s "$work/termsim.ready" ] || die "termsim gave no ready line"
}

collect() {
    local fk=build/windows-i686-gui/bin/FKAttend.dll
    if [ ! -f "$fk" ]; then
        say "no $fk: no collection with the installed program"
        return 0
    fi
    start_termsim
    local port
    port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/termsim.ready" | head -n 1 | cut -d: -f2)
    [ -n "$port" ] || die "no port in termsim's ready line: $(cat "$work/termsim.ready")"
    win64 "$work/appdata.txt" cmd /c 'echo %APPDATA%'
    appdata_win="$(tr -d '\r' <"$work/appdata.txt" | head -n 1)\\Yoklama"
    appdata=$(unix_path "$appdata_win")
    [ -n "$appdata" ] || die "no folder for $appdata_win"
    mkdir -p "$appdata"
    # The maker's library goes beside the program, where it is loaded from.
    cp "$fk" "$instdir/FKAttend.dll"
    # The settings as the window writes them, in the user's folder.
    printf '%s\r\n' "[READERS]" "count=1" "[OUTPUT]" "path=$appdata_win\\" "pathFile=data.txt" \
        "backup=$appdata_win\\" "backupFile=backup.txt" "scSil=0" \
        "[READER_1]" "siraNo=1" "IP=127.0.0.1" "Port=$port" "cihazId=1" "sifre=0" \
        "model=Finger Keeper 01" >"$appdata/yoklama.ini"
    local rc=0
    tools/wine32/wine32 "$instdir_win\\yoklama-cli.exe" --settings "$appdata_win\\yoklama.ini" collect --all \
        </dev/null >"$work/collect.txt" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || fail "yoklama-cli.exe collect ended with $rc: $(cat "$work/collect.txt")"
    local lines
    lines=$(wc -l <"$appdata/data.txt" 2>/dev/null || echo 0)
    [ "$lines" -eq 25 ] || fail "the data file has $lines lines, termsim held 25"
    cmp -s "$appdata/data.txt" "$appdata/backup.txt" || fail "the data and backup files differ"
    kill "$termsim_pid" 2>/dev/null || true
    termsim_pid=
}
[ ! -f build/windows-i686-gui/bin/FKAttend.dll ] || step "termsim (Linux build)" build_termsim
step "yoklama-cli.exe collect (32-bit)" collect

# Without the collection the user's files are written here, as the program
# would have left them.
if [ -z "$appdata" ]; then
    win64 "$work/appdata.txt" cmd /c 'echo %APPDATA%'
    appdata_win="$(tr -d '\r' <"$work/appdata.txt" | head -n 1)\\Yoklama"
    appdata=$(unix_path "$appdata_win")
    mkdir -p "$appdata"
    printf '%s\r\n' "[READERS]" "count=0" >"$appdata/yoklama.ini"
    printf '%s\r\n' "0001 2026-12-01 08:00:00" >"$appdata/data.txt"
fi
sha256sum "$appdata"/* >"$work/user-files.sha256"

uninstaller_texts() {
    tests/e2e/installer_texts.sh --uninstaller "$instdir/Uninstall.exe" || fail "the installed uninstaller's texts (above)"
}
step "uninstaller texts" uninstaller_texts

# Run in place (`_?=`: it does not copy itself away and end at once), the
# uninstaller's exit code is its own; `_?=` must come last and unquoted,
# blanks and all: Wine would quote an argument with blanks, a batch file's
# line is passed as it stands. Prints the exit code.
uninstall_in_place() {
    local name=$1 rc=0
    printf '@"%s\\Uninstall.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$instdir_win" "$instdir_win" \
        >"$work/$name.bat"
    tools/wine32/wine32 'C:\windows\syswow64\cmd.exe' /c "Z:${work//\//\\}\\$name.bat" </dev/null \
        >"$work/$name.log" 2>&1 || rc=$?
    echo "$rc"
}

# Without a nightly task the uninstaller says nothing of one: it ends with 0
# (a refused deletion would end it with 3). Wine's schtasks answers /Query
# with 0 for a task it does not have, so this takes the uninstaller's second
# look, at the Task Scheduler's store. Installed again afterwards.
uninstall_without_task() {
    [ ! -e "$WINEPREFIX/drive_c/windows/system32/tasks/Yoklama/GeceToplama" ] || die "a nightly task is already there"
    local rc
    rc=$(uninstall_in_place uninstall-no-task)
    [ "$rc" -eq 0 ] || fail "the uninstaller ended with $rc without a nightly task (expected 0)"
    [ ! -e "$instdir/yoklama-cli.exe" ] || fail "the uninstaller without a nightly task left yoklama-cli.exe"
    rc=0
    tools/wine32/wine32 "$installer" /S </dev/null >"$work/install-again.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || die "the installer ended with $rc when run after the uninstall"
    [ -s "$instdir/yoklama-cli.exe" ] || die "installed again, but no yoklama-cli.exe"
}
step "uninstall without a nightly task" uninstall_without_task

# The nightly task, created as docs/windows-guide.md tells the user (from the
# installed file, under its name), stands in the Task Scheduler's store until
# the uninstaller removes it.
task_file=$WINEPREFIX/drive_c/windows/system32/tasks/Yoklama/GeceToplama
create_task() {
    [ -f "$instdir/yoklama-gece.xml" ] || die "no yoklama-gece.xml installed"
    timeout 120 "$wine64" schtasks.exe /Create /XML "$instdir_win\yoklama-gece.xml" /TN 'Yoklama\GeceToplama' /F \
        >/dev/null 2>&1 </dev/null || die "schtasks /Create /XML refused the installed yoklama-gece.xml"
    [ -f "$task_file" ] || die "schtasks stored no task at $task_file"
}
step "nightly task created (schtasks)" create_task

# --- uninstall ----------------------------------------------------------------

# A program file in use (a running window or nightly task holds it; here a
# small program of the test holds it sharing nothing, as Windows holds a
# running program's file) stops the uninstaller before it removes anything.
holder_pid=
refused_in_use() {
    local holder=$work/hold-file.exe ready=$work/held.ready rc=0
    x86_64-w64-mingw32-gcc -municode -O2 -static -o "$holder" tests/windows/HoldFile.c ||
        die "cannot build hold-file.exe"
    rm -f "$ready"
    "$wine64" "$holder" "$instdir_win\\yoklama-cli.exe" "Z:${ready//\//\\}" 300 </dev/null >/dev/null 2>&1 &
    holder_pid=$!
    for _ in $(seq 300); do
        [ -e "$ready" ] && break
        kill -0 "$holder_pid" 2>/dev/null || die "hold-file.exe could not hold yoklama-cli.exe"
        sleep 0.2
    done
    [ -e "$ready" ] || die "hold-file.exe did not hold yoklama-cli.exe in time"
    rc=$(uninstall_in_place uninstall-in-use)
    kill "$holder_pid" 2>/dev/null || true
    wait "$holder_pid" 2>/dev/null || true
    holder_pid=
    [ "$rc" -eq 32 ] || die "the uninstaller ended with $rc while yoklama-cli.exe was in use (expected 32)"
    local f
    for f in yoklama.exe yoklama-cli.exe Uninstall.exe README.md; do
        [ -e "$instdir/$f" ] || die "the uninstaller refused but removed $f"
    done
    win64 "$work/reg-in-use.txt" reg query "$uninstall_key" /reg:32 ||
        die "the uninstaller refused but removed the uninstall entry"
    [ -e "$(unix_path "$programs_win")/Yoklama.lnk" ] ||
        die "the uninstaller refused but removed the Start-menu shortcut"
    [ -f "$task_file" ] || die "the uninstaller refused but removed the nightly task"
}
step "uninstall refused while a program is in use" refused_in_use

# The uninstaller copies itself to the temporary folder, starts the copy and
# ends at once (so that it can remove itself): its work is done when the
# uninstall entry, the last thing it removes, is gone.
uninstall() {
    local rc=0
    tools/wine32/wine32 "$instdir_win\\Uninstall.exe" /S </dev/null >"$work/uninstall.log" 2>&1 || rc=$?
    [ "$rc" -eq 0 ] || die "the uninstaller ended with $rc"
    local waited=0
    while win64 "$work/reg-after.txt" reg query "$uninstall_key" /reg:32; do
        [ "$waited" -lt 600 ] || die "the uninstall entry is still there after $waited s"
        sleep 2
        waited=$((waited + 2))
    done
}
step "silent uninstall (/S, 32-bit)" uninstall

check_removed() {
    local f left
    for f in yoklama.exe yoklama-cli.exe Uninstall.exe README.md KAYNAKLAR.txt docs lisanslar; do
        [ ! -e "$instdir/$f" ] || fail "$instdir_win\\$f is still there"
    done
    local menu
    menu=$(unix_path "$programs_win")
    [ ! -e "$menu" ] || fail "the Start-menu folder is still there: $(ls "$menu")"
    # What the user put into the program's folder stays, and so does the
    # folder; an empty folder goes.
    if [ -f "$work/collect.txt" ]; then
        left=$(cd "$instdir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ') || left="(no folder)"
        [ "$left" = "./FKAttend.dll " ] || fail "the program's folder holds '$left', expected only the user's FKAttend.dll"
    else
        [ ! -e "$instdir" ] || fail "the empty program folder is still there"
    fi
    sha256sum -c --quiet "$work/user-files.sha256" >&2 || fail "the user's settings or record files changed or went"
    [ ! -e "$task_file" ] || fail "the nightly task \\Yoklama\\GeceToplama is still registered"
}
step "after uninstall" check_removed

echo
echo "Installer test of $(basename "$installer"):"
printf '  %s\n' "${timings[@]}"
if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
