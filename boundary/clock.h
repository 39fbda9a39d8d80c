// The platform's UTC clock.
#pragma once

#include "code.h"

namespace valdrin {

// Reads the current UTC date and time with milliseconds; the local time zone
// plays no part. False when the platform gives no reading.
bool read_utc_clock(void *context, utc_reading *now);

} // namespace valdrin
