# The unit tests under ThreadSanitizer.
set -euo pipefail
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
