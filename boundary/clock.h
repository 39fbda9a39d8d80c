// SPDX-License-Identifier: MIT
// The platform's clocks.
#pragma once

#include <cstdint>

#include "encrypt.h"

namespace valdrin {

// Reads the current UTC date and time with milliseconds; the local time zone
// plays no part. False when the platform gives no reading or one outside
// kFirstReading..kLastReading. The command-line tool reads the clock
// through it too (target valdrin_clock).
bool read_utc_clock(void *context, utc_reading *now);

// Milliseconds on a clock that should never run back, from an arbitrary
// start; -1 when the platform gives no reading.
int64_t read_monotonic_ms(void *context);

// The two together, as the writer takes them.
inline constexpr clock_source kPlatformClock{read_utc_clock, read_monotonic_ms, nullptr};

} // namespace valdrin
