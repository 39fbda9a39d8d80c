# SPDX-License-Identifier: MIT
# Native build and unit tests (the package and Python tests run in their own
# stages, on the same tree).
source "$(dirname "$0")/common.bash"
need_preset default
ctest --preset default -j "$jobs" -LE 'package|python|dotnet'
