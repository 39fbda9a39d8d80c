# SPDX-License-Identifier: MIT
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "$0")/common.bash"
need_preset asan
ctest --preset asan -j "$jobs"
