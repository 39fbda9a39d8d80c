# Native build and unit tests.
set -euo pipefail
cmake --preset default
cmake --build --preset default
ctest --preset default
