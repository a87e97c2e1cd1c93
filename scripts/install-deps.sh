#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: does nothing when all are present. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git python3
    qt6-base-dev libgl1-mesa-dev
    qt6-translations-l10n qt6-l10n-tools libc-l10n
    libsodium-dev libsimpleini-dev
    liborcus-dev libixion-dev libboost-dev libfreexl-dev
    libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev python3-openpyxl
    clang libclang-rt-14-dev
    xvfb xauth imagemagick xdotool
    util-linux mount systemd locales
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The regional-settings tests render record lines under the Turkish locale. It
# is registered in /etc/locale.gen, from which an upgrade of the locales package
# regenerates every locale: one made by localedef alone would be dropped then.
if ! grep -Eq '^[[:space:]]*tr_TR\.UTF-8[[:space:]]+UTF-8' /etc/locale.gen 2>/dev/null; then
    echo "Registering the tr_TR.UTF-8 locale in /etc/locale.gen"
    if grep -Eq '^#[[:space:]]*tr_TR\.UTF-8[[:space:]]+UTF-8' /etc/locale.gen 2>/dev/null; then
        $SUDO sed -i -E 's/^#[[:space:]]*(tr_TR\.UTF-8[[:space:]]+UTF-8)/\1/' /etc/locale.gen
    else
        echo 'tr_TR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen
elif ! locale -a 2>/dev/null | grep -qx 'tr_TR.utf8'; then
    echo "Generating the tr_TR.UTF-8 locale"
    $SUDO locale-gen
fi
