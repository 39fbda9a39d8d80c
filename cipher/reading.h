// SPDX-License-Identifier: MIT
// Clock readings: the calendar, the clock rule that turns a reading into code
// parameters, and its inverse.
//
// The rule: key K = milliseconds, plus 256 below 256;
// multiplier = ((year - 1900) * 12 + month) * 30 + day + 11K;
// addend = (hour * 23 + minute) * 60 + second + 11K.
// A multiplier outside 0..99999 (most readings before 4 February 1892 or
// after 28 February 2147) would not fit its five header digits; the writer
// carries the non-negative remainder modulo 65536 instead, which leaves the
// body unchanged, since the cipher uses only the low 16 bits.
//
// Read back, one set of parameters stands for several readings: a key below
// 512 for the milliseconds m and m + 256, a day 1 also for the 31st of the
// month before, h:m also for (h + 1):(m - 23) and (h + 2):(m - 46), and a
// multiplier carried modulo 65536 for every raw multiplier with that
// remainder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "stream.h"

namespace valdrin {

// A UTC clock reading, as the platform reports it. The calendar is the
// proleptic Gregorian one; a day has 86400 seconds (no second 60).
struct utc_reading {
    uint16_t year, month, day, hour, minute, second, millisecond;
    friend bool operator==(const utc_reading &, const utc_reading &) = default;
};

// The readings the library takes: 1601-01-01T00:00:00.000 to
// 30827-12-31T23:59:59.999.
inline constexpr utc_reading kFirstReading{1601, 1, 1, 0, 0, 0, 0};
inline constexpr utc_reading kLastReading{30827, 12, 31, 23, 59, 59, 999};

// The ranges of a writer's header values. Key and addend fit their widths at
// every reading; the multiplier is carried modulo 65536 outside its range.
inline constexpr int32_t kKeyMin = 256, kKeyMax = 999;
inline constexpr int32_t kMultiplierMin = 0, kMultiplierMax = 99999;
inline constexpr int32_t kAddendMin = 2816, kAddendMax = 46328;

// Whether t is a real calendar time from kFirstReading to kLastReading.
bool calendar_valid(const utc_reading &t);

// The code key of a millisecond count 0..999.
constexpr int32_t code_key(int32_t millisecond) { return millisecond < kKeyMin ? millisecond + kKeyMin : millisecond; }

// The code parameters of a reading, the multiplier carried as above.
cipher_params code_params(const utc_reading &t);

// Every valid reading whose code parameters are exactly p, earliest first:
// writes those from the first-th on, at most max of them, into out (which
// may be null when max is 0), and returns how many there are in all.
size_t readings_of(const cipher_params &p, utc_reading *out, size_t max, size_t first = 0);

// The same readings in one pass for a caller that keeps them in a form of
// its own: calls take(context, i, r) for the i-th reading r while i < max,
// and returns how many there are in all.
size_t each_reading(const cipher_params &p, size_t max, void (*take)(void *context, size_t i, const utc_reading &r),
                    void *context);

// The readings of p from from to to (valid readings, both included), in
// one pass, earliest first: calls take(context, i, r) for the i-th of them
// and returns how many there are. It walks only the dates between from and
// to, so a window of days costs a few readings, not every reading of p.
size_t each_reading_within(const cipher_params &p, const utc_reading &from, const utc_reading &to,
                           void (*take)(void *context, size_t i, const utc_reading &r), void *context);

// The reading ms milliseconds after t (ms may be negative). False when that
// lies outside kFirstReading..kLastReading; t must be valid.
bool reading_after(const utc_reading &t, int64_t ms, utc_reading *out);

// The reading at ms milliseconds since 1970-01-01T00:00:00.000 UTC, in the
// POSIX count (every day 86400 seconds). False outside the valid readings.
bool reading_from_unix_ms(int64_t ms, utc_reading *out);

// The milliseconds since 1970-01-01T00:00:00.000 UTC of a valid reading, in
// the same count: the inverse of reading_from_unix_ms.
int64_t unix_ms_of(const utc_reading &t);

// A date and time of day as a text names it, in a zone of its own: the
// year may lie outside the readings (0 to 99999).
struct civil_time {
    int32_t year;
    uint16_t month, day, hour, minute, second, millisecond;
};

// The first field of a civil time that no calendar has (a month 13, a 31
// April, a 29 February outside a leap year, an hour 24, a second 60), or
// civil_field::none. The leap years past 32767 follow the same 400-year
// rule as those before.
enum class civil_field { none, month, day, hour, minute, second, millisecond };
civil_field civil_fault(const civil_time &t);

// The UTC time of t, a valid civil time offset_minutes east of UTC, into
// *out; false when that lies outside the years 1 to 32767. *out may lie
// outside kFirstReading..kLastReading: calendar_valid says whether it is a
// reading.
bool utc_of_civil(const civil_time &t, int32_t offset_minutes, utc_reading *out);

} // namespace valdrin
