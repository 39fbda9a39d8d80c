#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Brings every tracked file to the project's form, what the lint stage
# checks: the licence line in each source, script and build file
# (scripts/spdx.sh --fix), then clang-format 14 over every C and C++ file
# (.clang-format). Run it after merging work that added or changed files,
# and commit what it changes on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/spdx.sh --fix
clang_format=${CLANG_FORMAT:-clang-format-14}
scripts/ls-files.sh -z '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hpp' | xargs -0 -r "$clang_format" -i --style=file
git status --short
