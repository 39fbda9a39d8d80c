// SPDX-License-Identifier: MIT
// The reading a code was most likely made at, and the readings that its
// header cannot be told from.
//
// A header stands for several readings (the milliseconds m and m + 256, the
// 31st and the next 1st, h:m and (h + 1):(m - 23) and (h + 2):(m - 46), and
// multipliers 65536 apart). A code is read after it was made, and a writer's
// clock may be off by up to a day either way, so the likely reading is:
//   1. the latest at or before now plus kSkewMs, when it lies less than
//      kDayMs before now (a code read within a day by a sound clock);
//   2. else the earliest after that, when it lies at most kDayMs after now
//      (a writer's clock up to a day ahead);
//   3. else whichever of those two is nearer to now (the latest before when
//      there is no other, the earliest after when there is none before).
// Of the milliseconds m and m + 256, which nothing tells apart, the earlier
// stands for both (a code made at a whole second shows that second). Every
// reading of the header within kAliasMs of the likely one is an alias of it,
// as likely as it; the others lie about 182 years away, so a clock off by up
// to kAliasMs either way never moves the likely reading off the code's own
// readings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reading.h"
#include "stream.h"

namespace valdrin {

inline constexpr int64_t kSkewMs = 5 * 60 * 1000;
inline constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;
inline constexpr int64_t kAliasMs = 2 * 24 * 60 * 60 * 1000;
// The most readings within kAliasMs of one another that one header gives.
inline constexpr size_t kMaxAliases = 12;

// Which of the latest reading at or before now + kSkewMs (before) and the
// earliest after it (after) is the likely one, by the rule above; each is
// null when there is none, and one of them is not.
const utc_reading &likely_choice(const utc_reading *before, const utc_reading *after, const utc_reading &now);

// Whether reading a comes before reading b.
bool reading_before(const utc_reading &a, const utc_reading &b);

// The reading ms milliseconds from t, held at the first and last readings.
utc_reading reading_clamped(const utc_reading &t, int64_t ms);

// The likely reading of p at now (a valid reading), then its aliases
// earliest first, at most max in all into out (may be null when max is 0).
// Returns how many there are, 0 when no reading gives p.
size_t likely_readings(const cipher_params &p, const utc_reading &now, utc_reading *out, size_t max);

// likely_readings, answered from a small table of the headers asked last at
// the same now: the codes of a batch are mostly made within minutes of one
// another, so most lines repeat a header. The same count and readings as
// likely_readings, at most kMaxAliases of them into out.
size_t likely_readings_cached(const cipher_params &p, const utc_reading &now, utc_reading out[kMaxAliases]);

} // namespace valdrin
