// SPDX-License-Identifier: MIT
// UTC readings as text, and the system clock's reading. The text forms'
// calendar arithmetic is the C++20 <chrono> civil calendar's; the clock's
// reading is the library's own (boundary/clock.h), and which readings give
// which code parameters is the library's too (valdrin_readings).
#pragma once

#include <string>
#include <string_view>

#include "valdrin.h"

namespace valdrin_cli {

// A date of the proleptic Gregorian calendar and a time of day without a
// leap second.
bool is_calendar_time(const valdrin_time &t);

// The readings the library takes: 1601-01-01 to 30827-12-31.
inline constexpr valdrin_time kFirstCalendar{1601, 1, 1, 0, 0, 0, 0};
inline constexpr valdrin_time kLastCalendar{30827, 12, 31, 23, 59, 59, 999};

// t lies from kFirstCalendar to kLastCalendar.
bool in_calendar_range(const valdrin_time &t);

// Reads an ISO 8601 reading YYYY-MM-DDTHH:MM:SS, the year of four digits or
// of five past 9999 (no leading zero), with 0 to 3 fractional digits after a
// '.' and then Z or an offset +HH:MM / -HH:MM, holding a real calendar time
// whose UTC reading lies in the years 1 to 32767; an offset is taken off, so
// *t is UTC.
bool parse_utc(std::string_view s, valdrin_time *t);

// Whether s has the form parse_utc reads and holds a real calendar time,
// whatever its year: a text parse_utc refuses though this holds is a time
// outside the calendar types, and so outside the readings.
bool is_utc_text(std::string_view s);

// YYYY-MM-DDTHH:MM:SS.mmmZ; a year past 9999 has five digits.
std::string format_utc(const valdrin_time &t);

// The system clock's UTC reading, to the millisecond, as the library reads
// it; false when there is none or it lies outside 1601 to 30827.
bool utc_now(valdrin_time *t);

// The UTC reading at ms milliseconds since 1970-01-01T00:00:00.000Z; false
// outside the years 1 to 32767.
bool utc_from_ms(long long ms, valdrin_time *t);

} // namespace valdrin_cli
