#!/usr/bin/env bash
# Checks the shipped systemd units with systemd-analyze, with the collector's
# path pointed at the built one (the units name the installed path).
set -euo pipefail
units="$1"
cli="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed -e "s|/opt/yoklama/yoklama-cli|$cli|" -e "/^User=/d" -e "/^Group=/d" \
    "$units/yoklama-collect.service" >"$work/yoklama-collect.service"
cp "$units/yoklama-collect.timer" "$work/"
out="$(systemd-analyze verify --man=no "$work/yoklama-collect.service" "$work/yoklama-collect.timer" 2>&1)" || {
    echo "$out"
    exit 1
}
# verify also reports problems it does not fail on; ours must be clean.
if echo "$out" | grep -v -E '^$' | grep -q .; then
    echo "$out"
    exit 1
fi
echo "units verified"
