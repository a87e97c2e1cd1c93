#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: does nothing when all are present. Needs root (or sudo).
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config git python3
    qt6-base-dev libgl1-mesa-dev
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

# The regional-settings tests render record lines under the Turkish locale.
if ! locale -a 2>/dev/null | grep -qx 'tr_TR.utf8'; then
    echo "Generating the tr_TR.UTF-8 locale"
    $SUDO localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi
