#!/usr/bin/env bash
# Makes the Windows release from this clone:
#   build/package/Yoklama-Kurulum-<version>.exe        the installer (NSIS)
#   build/package/Yoklama-<version>-windows-i686.zip   the same files, to unpack
#   build/package/Yoklama-<version>-kaynak.tar.gz      the program's source (git archive)
#   build/package/SHA256SUMS
# The programs are the i686 build (what users install: the makers'
# components are 32-bit), stripped. What is shipped is what the build's
# install rules (cmake/WindowsRelease.cmake) install: yoklama.exe,
# yoklama-cli.exe, the documents, the task of the nightly collection, the
# license texts of Qt, which is linked statically under the LGPL v3, and
# KAYNAKLAR.txt (where its sources are and how to relink). Never shipped: the
# build's stand-ins for the makers' components (yoklama_standin_*.dll,
# FKAttend.dll).
#
#   scripts/package-windows.sh [--skip-build] [--skip-tests]
#     --skip-build  package build/windows-i686-gui as it is
#     --skip-tests  neither the window tests nor the installer test
#
# Installs what it needs (scripts/install-windows-deps.sh; root or sudo),
# builds the full static Qt for both targets when its cache is missing, both
# window builds, runs the window tests under Wine for both targets
# (ctest -L window) and, at the end, the installer test on the installer
# (ctest -L installer). Builds use CMAKE_BUILD_PARALLEL_LEVEL (6 unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=1
tests=1
for arg in "$@"; do
    case "$arg" in
    --skip-build) build=0 ;;
    --skip-tests) tests=0 ;;
    -h | --help)
        sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "package-windows: unknown argument $arg (expected --skip-build, --skip-tests)" >&2
        exit 2
        ;;
    esac
done

say() { echo "package-windows: $*" >&2; }
die() {
    say "$*"
    exit 1
}
started=$SECONDS
declare -A took
step() {
    local name=$1 t0=$SECONDS
    shift
    say "== $name"
    "$@"
    took[$name]=$((SECONDS - t0))
}

version=$(sed -n 's/^project(Yoklama VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no project version in CMakeLists.txt"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-6}

out=build/package
stage_name=Yoklama-$version
stage=$out/$stage_name
bin=build/windows-i686-gui/bin
installer=$out/Yoklama-Kurulum-$version.exe
zipfile=$out/Yoklama-$version-windows-i686.zip
source_archive=$out/Yoklama-$version-kaynak.tar.gz

# --- build ---------------------------------------------------------------------

step "packages" scripts/install-windows-deps.sh
if [ "$build" -eq 1 ]; then
    # Each prints its prefix; a cache already there is used as it is.
    step "Qt i686" scripts/build-qt-windows.sh full i686 >/dev/null
    step "Qt x86_64" scripts/build-qt-windows.sh full x86_64 >/dev/null
    step "windows-i686-gui" scripts/build.sh windows-i686-gui
    step "windows-gui" scripts/build.sh windows-gui
fi
for exe in yoklama.exe yoklama-cli.exe; do
    [ -f "$bin/$exe" ] || die "$bin/$exe is missing: build windows-i686-gui first"
done
# The Qt the programs were linked with, as their build folder names it.
qt_prefix=$(sed -n 's|^Qt6_DIR:PATH=\(.*\)/lib/cmake/Qt6$|\1|p' build/windows-i686-gui/CMakeCache.txt 2>/dev/null || true)
[ -f "$qt_prefix/debian-patches-applied.txt" ] || die "build/windows-i686-gui names no full Qt for i686 ('$qt_prefix')"

# The programs must carry everything but the system's own DLLs: a MinGW or
# Qt DLL would be missing on a user's computer.
for exe in yoklama.exe yoklama-cli.exe; do
    if i686-w64-mingw32-objdump -p "$bin/$exe" | grep -iE 'DLL Name: (lib|Qt6|yoklama|FKAttend)' >&2; then
        die "$bin/$exe needs a DLL that is not shipped"
    fi
done

# --- the window tests ------------------------------------------------------------

# The window's tests and the installer's are tests of the Linux build's ctest
# (tests/wine/), which needs that build.
linux_tests() {
    [ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
    cmake --build build/dev
    ctest --test-dir build/dev --output-on-failure "$@"
}
window_tests() {
    linux_tests -L window || die "the window tests failed"
}
[ "$tests" -eq 0 ] || step "window tests" window_tests

# --- what is shipped ----------------------------------------------------------------

# Versions for the installer's details (KAYNAKLAR.txt has them from the
# install rules).
qt_version=$(basename "$qt_prefix" | sed -n 's/^qt-\(.*\)-i686-full-[0-9a-f]*$/\1/p')
[ -n "$qt_version" ] || die "cannot read Qt's version from $qt_prefix"
compiler="$(i686-w64-mingw32-g++-posix --version | head -n 1) ($(dpkg-query -W -f='g++-mingw-w64-i686-posix ${Version}' g++-mingw-w64-i686-posix))"
nsis_version=$(makensis -VERSION)
qt_configure=$(scripts/qt-configure-options.sh)
[[ "$qt_configure" == *-static* && "$qt_configure" == *-widgets* ]] ||
    die "cannot read Qt's configure options from scripts/build-qt-windows.sh"
# KAYNAKLAR.txt names these options as the ones the shipped Qt was built with:
# the features they switch must be so in the installed Qt (a cache folder
# renamed or linked under another name would carry other ones).
check_qt_features() {
    local opt name want got wrong=()
    find "$qt_prefix/include" -name 'qt*-config*.h' -exec cat {} + >"$out_tmp/qt-features.h"
    for opt in $qt_configure; do
        case "$opt" in
        -no-feature-*) name=${opt#-no-feature-} want=-1 ;;
        -feature-*) name=${opt#-feature-} want=1 ;;
        *) continue ;;
        esac
        name=${name//-/_}
        got=$(awk -v f="QT_FEATURE_$name" '$1 == "#define" && $2 == f { print $3; exit }' "$out_tmp/qt-features.h")
        # Features of modules not built have no entry.
        [ -z "$got" ] || [ "$got" = "$want" ] || wrong+=("$opt (QT_FEATURE_$name is $got)")
    done
    [ ${#wrong[@]} -eq 0 ] ||
        die "the Qt in $qt_prefix was not built with the options scripts/build-qt-windows.sh gives: ${wrong[*]}"
}
out_tmp=$(mktemp -d "${TMPDIR:-/tmp}/yoklama-package.XXXXXX")
trap 'rm -rf "$out_tmp"' EXIT
check_qt_features
# Qt's copyright file, which the install rules ship, covers the whole
# qt6-base source of this version, the third-party code in it included.
qt_copyright=/usr/share/doc/libqt6core6/copyright
[ "$(dpkg-query -W -f='${Version}' libqt6core6)" = "$qt_version" ] ||
    die "the installed Qt is not the version of the Qt for Windows ($qt_version)"
for f in /usr/share/common-licenses/LGPL-3 /usr/share/common-licenses/GPL-3 "$qt_copyright"; do
    [ -f "$f" ] || die "missing license text $f"
done

make_stage() {
    rm -rf "$out"
    mkdir -p "$out/nsis"
    # Configured again for the install rules' facts (KAYNAKLAR.txt's Qt and
    # compiler), which are read at configure time.
    cmake build/windows-i686-gui >/dev/null
    cmake --install build/windows-i686-gui --prefix "$root/$stage" --strip >"$out/nsis/install.log"
    ! grep -n '@[A-Z_]*@' "$stage/KAYNAKLAR.txt" >&2 || die "KAYNAKLAR.txt kept a placeholder"
    for f in yoklama.exe yoklama-cli.exe README.md KAYNAKLAR.txt lisanslar/Qt-telif.txt; do
        [ -s "$stage/$f" ] || die "the install rules staged no $f"
    done
    [ -f "$stage/yoklama-gece.xml" ] ||
        say "packaging/windows/yoklama-gece.xml is missing: shipped without the nightly task"
    cmake -DFROM=packaging/windows/lisans-sayfasi.txt -DTO="$root/$out/nsis/lisans-sayfasi.txt" \
        -P cmake/WindowsText.cmake
    if find "$stage" -iname '*.dll' | grep . >&2; then
        die "a DLL got into the release (the stand-ins are never shipped)"
    fi
}
step "stage" make_stage

make_installer() {
    local defines=(
        -DVERSION="$version" -DVERSION4="$version.0"
        -DSTAGE="$root/$stage" -DOUTFILE="$root/$installer"
        -DLICENSE_PAGE="$root/$out/nsis/lisans-sayfasi.txt"
        -DQT_VERSION="$qt_version" -DCOMPILER="$compiler" -DNSIS_VERSION="$nsis_version"
    )
    [ ! -f "$stage/yoklama-gece.xml" ] || defines+=(-DHAVE_TASK_XML)
    makensis -V2 -INPUTCHARSET UTF8 -WX "${defines[@]}" packaging/windows/yoklama.nsi >"$out/nsis/makensis.log" 2>&1 || {
        cat "$out/nsis/makensis.log" >&2
        die "makensis failed"
    }
}
step "makensis" make_installer

make_zip() {
    (cd "$out" && rm -f "$(basename "$zipfile")" && zip -q -r -X -9 "$(basename "$zipfile")" "$stage_name")
}
step "zip" make_zip

make_source() {
    [ -z "$(git status --porcelain --untracked-files=no)" ] ||
        say "the clone has uncommitted changes: the source archive is of the last commit ($(git rev-parse --short HEAD))"
    git archive --format=tar.gz --prefix="$stage_name/" -o "$source_archive" HEAD
}
step "source archive" make_source

(cd "$out" && sha256sum "$(basename "$installer")" "$(basename "$zipfile")" "$(basename "$source_archive")" >SHA256SUMS)

# The release just made: its fixture, which makes it, is left out.
installer_test() {
    linux_tests -L installer -FS installer.package || die "the installer test failed"
}
[ "$tests" -eq 0 ] || step "installer test" installer_test

# --- what was made -----------------------------------------------------------------

echo
echo "Release $version (Qt $qt_version, $compiler, NSIS $nsis_version):"
for f in "$installer" "$zipfile" "$source_archive"; do
    printf '  %-48s %10d bytes (%s)\n' "$(basename "$f")" "$(stat -c %s "$f")" "$(du -h "$f" | cut -f1)"
done
echo "Programs (i686), built / shipped stripped:"
for exe in yoklama.exe yoklama-cli.exe; do
    printf '  %-48s %10d / %d bytes\n' "$exe" "$(stat -c %s "$bin/$exe")" "$(stat -c %s "$stage/$exe")"
done
echo "Steps (s):"
for name in "packages" "Qt i686" "Qt x86_64" "windows-i686-gui" "windows-gui" "window tests" "stage" "makensis" "zip" "source archive" "installer test"; do
    [ -z "${took[$name]+x}" ] || printf '  %-20s %5d\n' "$name" "${took[$name]}"
done
echo "Total: $((SECONDS - started)) s"
