#!/usr/bin/env bash
# The Turkish of the installer's and the uninstaller's pages: our own texts
# (packaging/windows/dil/), none of the installer tool's misspelt translation
# ("bilgisayariniza yüklendi ... 'Bitir'e basarak" on its finish page), and
# the uninstaller's first page naming the nightly task it removes. The texts
# are unpacked from the programs by nsis_texts.py.
#
#   installer_texts.sh INSTALLER          the installer and the uninstaller it writes
#   installer_texts.sh --uninstaller EXE  an uninstaller (Uninstall.exe) alone
#   installer_texts.sh --build            builds packaging/windows/yoklama.nsi over
#       placeholder files (makensis only, no Wine) and checks it; then checks
#       that a copy with the tool's own Turkish is refused. Exit 77 without
#       makensis.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

misspelt='bilgisayariniza|basarak|programlari|asagidaki|istediginiz|Litfen|Tamamlandır|kadırılımı|şeçiniz|Programi '
installer_has=("bilgisayarınıza kuruldu." "Sihirbazı kapatmak için Bitir düğmesine basın."
    "Kurulum Klasörünün Seçimi" "Lisans metinleri programın klasörüne de kurulur.")
uninstaller_has=("gece toplama görevi" '\Yoklama\GeceToplama' "Kaldırma başarıyla tamamlandı.")

failures=0
fail() {
    echo "installer_texts: $*" >&2
    failures=$((failures + 1))
}

# check NAME TEXTS-FILE WANTED...
check() {
    local name=$1 texts=$2
    shift 2
    [ "$(wc -l <"$texts")" -ge 20 ] || fail "only $(wc -l <"$texts") texts read from the $name"
    if grep -nE "$misspelt" "$texts" >&2; then fail "the $name carries the installer tool's misspelt Turkish"; fi
    local want
    for want in "$@"; do
        grep -qF "$want" "$texts" || fail "the $name lacks the text: $want"
    done
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/installer-texts.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

check_installer() {
    python3 "$here/nsis_texts.py" "$1" >"$tmp/installer.txt" || fail "the installer's texts could not be read"
    check installer "$tmp/installer.txt" "${installer_has[@]}"
    python3 "$here/nsis_texts.py" --uninstaller "$1" >"$tmp/uninstaller.txt" ||
        fail "the texts of the installer's uninstaller could not be read"
    check uninstaller "$tmp/uninstaller.txt" "${uninstaller_has[@]}"
}

# makensis over the script with a file of one line for each one shipped.
build() {
    local nsi=$1 out=$2 stage=$tmp/stage f
    mkdir -p "$stage/docs" "$stage/lisanslar"
    for f in yoklama.exe yoklama-cli.exe README.md KAYNAKLAR.txt yoklama-gece.xml docs/windows-guide.md docs/windows.md \
        docs/schedule.md lisanslar/LGPL-3.txt lisanslar/GPL-3.txt lisanslar/Qt-telif.txt; do
        echo placeholder >"$stage/$f"
    done
    makensis -V1 -INPUTCHARSET UTF8 -WX -DVERSION=0.0.0 -DVERSION4=0.0.0.0 -DSTAGE="$stage" -DOUTFILE="$out" \
        -DLICENSE_PAGE="$root/packaging/windows/lisans-sayfasi.txt" -DQT_VERSION=0 -DCOMPILER=0 \
        -DNSIS_VERSION=0 -DHAVE_TASK_XML "$nsi" >"$tmp/makensis.log" 2>&1 || {
        cat "$tmp/makensis.log" >&2
        return 1
    }
}

case "${1:-}" in
--uninstaller)
    python3 "$here/nsis_texts.py" "$2" >"$tmp/uninstaller.txt" || fail "the uninstaller's texts could not be read"
    check uninstaller "$tmp/uninstaller.txt" "${uninstaller_has[@]}"
    ;;
--build)
    command -v makensis >/dev/null || {
        echo "installer_texts: no makensis (scripts/install-windows-deps.sh installs it)" >&2
        exit 77
    }
    build "$root/packaging/windows/yoklama.nsi" "$tmp/installer.exe" || exit 1
    check_installer "$tmp/installer.exe"
    [ "$failures" -eq 0 ] || exit 1
    # The same script with the tool's own translation must not pass: a copy
    # of the folder (makensis finds dil/ beside the script).
    cp -r "$root/packaging/windows" "$tmp/tool"
    copy=$tmp/tool/yoklama.nsi
    sed -i 's/^!insertmacro MUI_LANGUAGEEX "dil" "Turkish"$/!insertmacro MUI_LANGUAGE "Turkish"/' "$copy"
    ! cmp -s "$copy" "$root/packaging/windows/yoklama.nsi" || {
        echo "installer_texts: no MUI_LANGUAGEEX line to replace in yoklama.nsi" >&2
        exit 1
    }
    build "$copy" "$tmp/tool.exe" || exit 1
    (check_installer "$tmp/tool.exe" 2>/dev/null
        [ "$failures" -gt 0 ]) || {
        echo "installer_texts: the installer tool's own Turkish passed the checks" >&2
        exit 1
    }
    ;;
-* | "")
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
*)
    check_installer "$1"
    ;;
esac
[ "$failures" -eq 0 ]
