// SPDX-License-Identifier: MIT
// The reading a code was most likely made at, and the readings that its
// header cannot be told from.
//
// A header stands for several readings (the milliseconds m and m + 256, the
// 31st and the next 1st, h:m and (h + 1):(m - 23) and (h + 2):(m - 46), and
// multipliers 65536 apart). A code is read after it was made, and seldom
// more than a little before by another clock: the likely reading is the
// latest at or before now plus kSkewMs, else the earliest after it; of the
// milliseconds m and m + 256, which nothing tells apart, the earlier stands
// for both (a code made at a whole second shows that second). Every
// reading of the header within kAliasMs of that one is an alias of it, as
// likely as it; the others lie about 182 years away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reading.h"
#include "stream.h"

namespace valdrin {

inline constexpr int64_t kSkewMs = 5 * 60 * 1000;
inline constexpr int64_t kAliasMs = 2 * 24 * 60 * 60 * 1000;
// The most readings within kAliasMs of one another that one header gives.
inline constexpr size_t kMaxAliases = 12;

// Whether reading a comes before reading b.
bool reading_before(const utc_reading &a, const utc_reading &b);

// The reading ms milliseconds from t, held at the first and last readings.
utc_reading reading_clamped(const utc_reading &t, int64_t ms);

// The likely reading of p at now (a valid reading), then its aliases
// earliest first, at most max in all into out (may be null when max is 0).
// Returns how many there are, 0 when no reading gives p.
size_t likely_readings(const cipher_params &p, const utc_reading &now, utc_reading *out, size_t max);

} // namespace valdrin
