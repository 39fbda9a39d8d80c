#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds valdrin's libraries and tools in build/demo (the demo preset: no
# tests, benchmarks or cross builds, so a compiler and CMake are all it
# installs) and runs the tool on a sample device ID: the ID's code string,
# and that code decoded again. The tree is complete, so
# `cmake --install build/demo --prefix DIR` installs from it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
cmake --preset demo >/dev/null
cmake --build --preset demo -j "${VALDRIN_JOBS:-$(nproc)}" >/dev/null
id='PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00'
code=$(build/demo/valdrin encrypt -- "$id")
echo "device ID:   $id"
echo "code string: $code"
echo "decoded:     $(build/demo/valdrin decrypt -- "$code")"
