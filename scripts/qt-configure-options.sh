#!/usr/bin/env bash
# Prints the configure options scripts/build-qt-windows.sh builds the full Qt
# with, folded as KAYNAKLAR.txt lists them (two blanks in front, 74 columns).
set -euo pipefail
{
    sed -n '/^COMMON_OPTS=(/,/^)/p' "$(dirname "$0")/build-qt-windows.sh"
    grep -o 'KIND_OPTS=(-gui[^)]*' "$(dirname "$0")/build-qt-windows.sh"
} | grep -v '^ *#' | sed 's/^COMMON_OPTS=(//; s/^KIND_OPTS=(//; s/^)$//' | tr -s ' \n' '  ' |
    sed 's/^ //; s/ $//' | fold -s -w 74 | sed 's/^/  /; s/ *$//'
