#!/usr/bin/env bash
# Builds valdrin and runs the command-line tool on a sample device ID: the
# ID's code string, and that code decoded again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
id='PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00'
code=$(build/default/valdrin encrypt -- "$id")
echo "device ID:   $id"
echo "code string: $code"
echo "decoded:     $(build/default/valdrin decrypt -- "$code")"
