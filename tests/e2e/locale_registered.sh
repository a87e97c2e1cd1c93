#!/usr/bin/env bash
# The Turkish locale the regional-settings tests use must survive the
# regeneration an upgrade of the locales package runs: it is generated from
# /etc/locale.gen, so it has to be listed there, not only made by localedef.
set -euo pipefail
gen="${1:-/etc/locale.gen}"
if ! grep -Eq '^[[:space:]]*tr_TR\.UTF-8[[:space:]]+UTF-8' "$gen"; then
    echo "tr_TR.UTF-8 is not registered in $gen: scripts/install-deps.sh must add it" >&2
    exit 1
fi
locale -a | grep -qx 'tr_TR.utf8' || { echo "tr_TR.UTF-8 is not generated" >&2; exit 1; }
