# SPDX-License-Identifier: MIT
# The unit tests under ThreadSanitizer.
source "$(dirname "$0")/common.bash"
need_preset tsan
ctest --preset tsan -j "$jobs"
