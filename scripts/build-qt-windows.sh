#!/usr/bin/env bash
# Builds a static Qt for Windows from Debian's own source of the Qt installed
# here, cross-compiled with MinGW-w64 and using this system's Qt tools (moc,
# rcc, ...) as host tools, so both sides are the same version.
#
#   scripts/build-qt-windows.sh [core|full] [i686|x86_64] [--check|--cached]
#
#   core    Qt Core only (what the console program needs); the default
#   full    Core, Gui, Widgets and the windows platform plugin
#   --check also build a small Qt Core console program against the result and
#           run it under Wine (i686 through tools/wine32/wine32)
#   --cached only say whether that Qt is built: print its prefix and exit 0
#           when its folder exists, exit 3 printing nothing otherwise; nothing
#           is installed or built
#
# The result goes to a cache outside the clone, one folder per Qt version,
# target, kind and configure options:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/yoklama/qt-<version>-<target>-<kind>-<hash>/
# A folder that is already there is used as it is. The build runs in a
# temporary folder that is removed afterwards, and the installation only
# takes its final name once complete, so a failed build leaves nothing that
# looks usable. Progress goes to stderr; the last line on stdout is the
# installation prefix:
#   QT_WIN=$(scripts/build-qt-windows.sh core x86_64)
# Needs root (or sudo) the first time, for the packages and the source entry.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND=core
TARGET=x86_64
CHECK=0
CACHED=0
for arg in "$@"; do
    case "$arg" in
    core | full) KIND="$arg" ;;
    i686 | x86_64) TARGET="$arg" ;;
    --check) CHECK=1 ;;
    --cached) CACHED=1 ;;
    -h | --help)
        sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "unknown argument: $arg (expected core|full, i686|x86_64, --check, --cached)" >&2
        exit 2
        ;;
    esac
done

say() { echo "build-qt-windows: $*" >&2; }
die() {
    say "$*"
    exit 1
}

TOOLCHAIN="$ROOT/cmake/toolchains/mingw-$TARGET.cmake"
[ -f "$TOOLCHAIN" ] || die "no toolchain file for $TARGET: $TOOLCHAIN"
case "$TARGET" in
x86_64) TRIPLET=x86_64-w64-mingw32 ;;
i686) TRIPLET=i686-w64-mingw32 ;;
esac

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# --- what is installed ------------------------------------------------------

# The Qt source must be the version whose tools build it: libqt6core6 is the
# qt6-base library every Qt installation here has.
QT_VERSION="$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || true)"
[ -n "$QT_VERSION" ] || [ "$CACHED" -eq 0 ] || exit 3
[ -n "$QT_VERSION" ] || die "Qt 6 (libqt6core6) is not installed; run scripts/install-deps.sh first"

# --- configure options (part of the cache key) --------------------------------

COMMON_OPTS=(
    -static -static-runtime -release
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-zstd -no-freetype -no-fontconfig
    -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -no-libjpeg
    -no-feature-sql -no-feature-network -no-feature-testlib -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml -no-feature-vulkan
    # Debian's tarball lacks 3rdparty/wintab, which tablet support needs.
    -no-feature-tabletevent
)
case "$KIND" in
core) KIND_OPTS=(-no-gui -no-widgets) ;;
full)
    # The window's logo is a JPEG file (Qt's own copy of the library, as for
    # PNG); what the window does not use is left out: GIF pictures here, the
    # Direct2D and minimal platform plugins and the frame-buffer support below
    # (trim_sources). The Direct2D feature itself stays: in this Qt version
    # the DirectWrite font database that the windows plugin uses is built
    # only with it.
    KIND_OPTS=(-gui -widgets -qt-libjpeg -no-feature-gif)
    ;;
esac
CMAKE_OPTS=(-G Ninja -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)

# Only Debian's security fixes and backports from upstream: its own changes
# (paths, shared system libraries, privacy, CPU quirks) are for its packages.
patch_wanted() { [[ "$1" =~ ^([Cc][Vv][Ee]|upstream) ]]; }

# Parts Qt builds whatever the options say, which no Windows program of ours
# links: the Direct2D and minimal platform plugins (the window uses the windows
# one; minimal is for tests without a screen) and the frame-buffer and
# device-discovery support that only the Linux platform plugins use.
trim_sources() {
    local src="$1"
    [ "$KIND" = full ] || return 0
    sed -i -E 's/^( *)add_subdirectory\((minimal|direct2d)\)$/\1# left out: add_subdirectory(\2)/' \
        "$src/src/plugins/platforms/CMakeLists.txt"
    sed -i -E 's/^add_subdirectory\((devicediscovery|fbconvenience)\)$/# left out: &/' \
        "$src/src/platformsupport/CMakeLists.txt"
    [ "$(grep -c '# left out: add_subdirectory(\(minimal\|direct2d\))' "$src/src/plugins/platforms/CMakeLists.txt")" -eq 2 ] &&
        [ "$(grep -c '^# left out:' "$src/src/platformsupport/CMakeLists.txt")" -eq 2 ]
}

HASH="$(
    {
        printf '%s\n' "${COMMON_OPTS[@]}" "${KIND_OPTS[@]}" "${CMAKE_OPTS[@]}"
        cat "$TOOLCHAIN"
        declare -f patch_wanted
        [ "$KIND" = core ] || declare -f trim_sources
    } | sha256sum | cut -c1-12
)"
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/yoklama"
PREFIX="$CACHE_ROOT/qt-$QT_VERSION-$TARGET-$KIND-$HASH"

if [ "$CACHED" -eq 1 ]; then
    [ -d "$PREFIX" ] || exit 3
    echo "$PREFIX"
    exit 0
fi

# --- the check: a Qt Core console program under Wine ----------------------

run_check() {
    local work rc=0
    work="$(mktemp -d "${TMPDIR:-/tmp}/yoklama-qtcheck.XXXXXX")"
    (check_in "$1" "$work") || rc=$?
    WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
    rm -rf "$work"
    return "$rc"
}

check_in() {
    local prefix="$1" work="$2"
    say "check: building the Qt Core probe against $prefix"
    cmake -S "$ROOT/tests/windows/qtcore-probe" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
        {
            cat "$work/configure.log" >&2
            return 1
        }
    cmake --build "$work/build" >"$work/build.log" 2>&1 || {
        cat "$work/build.log" >&2
        return 1
    }
    local exe="$work/build/qtcore-probe.exe"
    if "$TRIPLET-objdump" -p "$exe" | grep -iE 'DLL Name: (libgcc|libstdc|libwinpthread|Qt6)' >&2; then
        say "check: the probe needs DLLs it should carry"
        return 1
    fi
    export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    export WINESERVER=/usr/lib/wine/wineserver64 LC_ALL=C.UTF-8
    # A 32-bit program runs through the project's runner of Wine's 32-bit
    # loader, which also makes the prefix's 32-bit side.
    local wine=/usr/lib/wine/wine64
    [ "$TARGET" = x86_64 ] || wine="$ROOT/tools/wine32/wine32"
    say "check: running it under Wine (a new prefix takes some seconds)"
    # The session runs outside the pipe that reads the probe's output, so
    # Wine's helper processes do not hold it open.
    "$WINESERVER" -p >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 || true
    "$wine" "$exe" --ad "Çağrı Işık" --sayı 1234567.5 gün ay \
        >"$work/out.txt" 2>"$work/err.txt" </dev/null || {
        cat "$work/err.txt" >&2
        return 1
    }
    # UTF-8 of every line the probe must print, byte for byte.
    printf '%s\n' \
        "ad: Çağrı Işık" \
        "büyük: ÇAĞRI IŞIK" \
        "sayı: 1.234.567,50" \
        "tarih: 16 Aralık 2026 Çarşamba" \
        "diğerleri: gün|ay" \
        "uzunluk: 10" >"$work/expected.txt"
    tr -d '\r' <"$work/out.txt" >"$work/got.txt"
    if ! cmp -s "$work/expected.txt" "$work/got.txt"; then
        say "check: the probe printed something else"
        diff "$work/expected.txt" "$work/got.txt" >&2 || true
        return 1
    fi
    # A wrong option must be refused with the parser's own message.
    if "$wine" "$exe" --yok >"$work/out2.txt" 2>&1 </dev/null; then
        say "check: the probe accepted an unknown option"
        return 1
    fi
    grep -q "Unknown option 'yok'" "$work/out2.txt" || {
        say "check: no error text for an unknown option"
        cat "$work/out2.txt" >&2
        return 1
    }
    say "check: passed"
}

if [ -d "$PREFIX" ]; then
    say "using $PREFIX"
    [ "$CHECK" -eq 0 ] || run_check "$PREFIX"
    echo "$PREFIX"
    exit 0
fi

# --- packages ----------------------------------------------------------------

"$ROOT/scripts/install-windows-deps.sh" >&2
command -v "$TRIPLET-g++-posix" >/dev/null || die "$TRIPLET-g++-posix is missing after scripts/install-windows-deps.sh"

need=()
dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed" || need+=(dpkg-dev)
# moc, rcc and the other host tools must be of the very version being built.
[ "$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)" = "$QT_VERSION" ] ||
    need+=("qt6-base-dev-tools=$QT_VERSION")
if [ ${#need[@]} -ne 0 ]; then
    say "installing ${need[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >&2
fi

# --- a source entry for this system's own Debian mirror ---------------------

# The deb-src entries mirror this system's own "deb" entries of its release
# (same address, suites and components), so the source comes from where its
# binaries came from. Entries for other releases (third-party repositories)
# are left out.
derive_deb_src_sources() {
    local code="$1" f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v code="$code" '
            function flush() {
                if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && ok && uris != "") {
                    printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, comps
                    if (signed != "") printf "Signed-By: %s\n", signed
                    printf "\n"
                }
                types = uris = suites = comps = signed = enabled = ""; ok = 0
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            {
                key = tolower($1); sub(/:$/, "", key)
                val = $0; sub(/^[^:]*:[ \t]*/, "", val)
                if (key == "types") types = val
                else if (key == "uris") uris = val
                else if (key == "suites") {
                    suites = val
                    n = split(val, s, /[ \t]+/)
                    for (i = 1; i <= n; i++) if (s[i] == code || index(s[i], code "-") == 1) ok = 1
                }
                else if (key == "components") comps = val
                else if (key == "signed-by") signed = val
                else if (key == "enabled") enabled = tolower(val)
            }
            END { flush() }' "$f"
    done
}
derive_deb_src_list() {
    local code="$1" f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v code="$code" '
            $1 != "deb" { next }
            {
                line = $0; sub(/^deb[ \t]+/, "", line)
                opts = ""
                if (line ~ /^\[/) { opts = line; sub(/\].*/, "]", opts); sub(/^\[[^]]*\][ \t]*/, "", line) }
                split(line, p, /[ \t]+/)
                if (p[2] == code || index(p[2], code "-") == 1) print "deb-src " (opts != "" ? opts " " : "") line
            }' "$f"
    done
}

source_available() {
    apt-cache showsrc qt6-base 2>/dev/null | grep -qx "Version: $QT_VERSION"
}
if ! source_available; then
    # shellcheck source=/dev/null
    CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [ -n "$CODENAME" ] || die "cannot tell this system's release from /etc/os-release"
    src_sources="$(derive_deb_src_sources "$CODENAME")"
    src_list="$(derive_deb_src_list "$CODENAME")"
    [ -n "$src_sources$src_list" ] || die "no apt entries for $CODENAME to derive a source entry from"
    if [ -n "$src_sources" ]; then
        printf '%s\n' "$src_sources" | $SUDO tee /etc/apt/sources.list.d/yoklama-deb-src.sources >/dev/null
    fi
    if [ -n "$src_list" ]; then
        printf '%s\n' "$src_list" | $SUDO tee /etc/apt/sources.list.d/yoklama-deb-src.list >/dev/null
    fi
    say "added source entries for $CODENAME; updating the package lists"
    $SUDO apt-get update -qq
    source_available || die "Debian's source of qt6-base $QT_VERSION is not available from the configured mirrors"
fi

# --- fetch, unpack, patch ------------------------------------------------------

mkdir -p "$CACHE_ROOT"
# One build per cache folder at a time; a second caller waits and then finds it.
exec 9>"$CACHE_ROOT/.qt-$TARGET-$KIND-$HASH.lock"
flock 9
if [ -d "$PREFIX" ]; then
    say "built meanwhile: $PREFIX"
    [ "$CHECK" -eq 0 ] || run_check "$PREFIX"
    echo "$PREFIX"
    exit 0
fi

WORK="$(mktemp -d "${TMPDIR:-/tmp}/yoklama-qt.XXXXXX")"
STAGE="$CACHE_ROOT/.stage-qt-$QT_VERSION-$TARGET-$KIND-$HASH.$$"
cleanup() { rm -rf "$WORK" "$STAGE"; }
trap cleanup EXIT

START=$(date +%s)
say "fetching Debian's source of qt6-base $QT_VERSION"
(cd "$WORK" && apt-get source --download-only "qt6-base=$QT_VERSION" >/dev/null 2>"$WORK/fetch.log") || {
    cat "$WORK/fetch.log" >&2
    die "fetching the source failed"
}
DSC="$(ls "$WORK"/qt6-base_*.dsc)"
dpkg-source --skip-patches -x "$DSC" "$WORK/qtbase" >/dev/null 2>&1 || die "unpacking $DSC failed"

SRC="$WORK/qtbase"
applied=()
while read -r p; do
    case "$p" in '' | '#'*) continue ;; esac
    patch_wanted "$p" || continue
    patch -d "$SRC" -p1 -s --no-backup-if-mismatch <"$SRC/debian/patches/$p" || die "patch $p does not apply"
    applied+=("$p")
done <"$SRC/debian/patches/series"
say "applied Debian's patches: ${applied[*]:-none}"
trim_sources "$SRC" || die "the parts to leave out are no longer where they were in Qt's source"

# --- configure, build, install -------------------------------------------------

BUILD="$WORK/build"
mkdir -p "$BUILD"
say "configuring Qt ($KIND, $TARGET) (the end of its log is shown if it fails)"
(
    cd "$BUILD"
    "$SRC/configure" -prefix "$PREFIX" -qt-host-path /usr \
        "${COMMON_OPTS[@]}" "${KIND_OPTS[@]}" \
        -- "${CMAKE_OPTS[@]}" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN"
) >"$WORK/configure.log" 2>&1 || {
    tail -n 60 "$WORK/configure.log" >&2
    die "configure failed"
}
say "building with $(nproc) jobs"
cmake --build "$BUILD" --parallel "$(nproc)" >"$WORK/build.log" 2>&1 || {
    tail -n 60 "$WORK/build.log" >&2
    die "the build failed"
}
# Installed below a staging root first and renamed whole at the end.
DESTDIR="$STAGE" cmake --install "$BUILD" >"$WORK/install.log" 2>&1 || {
    tail -n 30 "$WORK/install.log" >&2
    die "installing failed"
}
[ -f "$STAGE$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" ] || die "the installation lacks qt.toolchain.cmake"
# Qt's toolchain file loads the one Qt was configured with, by the path it had
# in this clone; the installation keeps a copy of its own, so it outlives the
# clone and serves every clone.
mkdir -p "$STAGE$PREFIX/share/yoklama"
cp "$TOOLCHAIN" "$STAGE$PREFIX/share/yoklama/"
OWN_TOOLCHAIN="$PREFIX/share/yoklama/$(basename "$TOOLCHAIN")"
grep -rlF "$TOOLCHAIN" "$STAGE$PREFIX" | while read -r f; do
    sed -i "s|$TOOLCHAIN|$OWN_TOOLCHAIN|g" "$f"
done
# A path inside the clone, not any name that begins like it (a cache folder
# beside the clone, such as /tmp/clone-cache for /tmp/clone, is no such path).
if grep -rqF "$ROOT/" "$STAGE$PREFIX"; then
    grep -rlF "$ROOT/" "$STAGE$PREFIX" >&2
    die "the installation still names this clone"
fi
printf '%s\n' "${applied[@]}" >"$STAGE$PREFIX/debian-patches-applied.txt"
# A toolkit for the window is taken only when a window program links with it
# and the plugins the window imports: an option that leaves out more than it
# says (a plugin's symbols in a library built only with another feature)
# shows here, not in every build after.
if [ "$KIND" = full ]; then
    say "linking a window program against it"
    cmake -S "$ROOT/tests/windows/qtgui-probe" -B "$WORK/gui-probe" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$STAGE$PREFIX/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$TOOLCHAIN" >"$WORK/gui-probe.log" 2>&1 &&
        cmake --build "$WORK/gui-probe" >>"$WORK/gui-probe.log" 2>&1 || {
        tail -n 30 "$WORK/gui-probe.log" >&2
        die "a window program does not link with this Qt"
    }
fi
mv "$STAGE$PREFIX" "$PREFIX"
say "built in $(($(date +%s) - START)) s: $PREFIX"

[ "$CHECK" -eq 0 ] || run_check "$PREFIX"
echo "$PREFIX"
