// SPDX-License-Identifier: MIT
// UTC readings as text, and the system clock's reading. The text forms and
// the calendar are the library's (valdrin_time_from_text and
// valdrin_time_to_text), the clock's reading is the library's own
// (valdrin_now), and which readings give which code parameters is the
// library's too (valdrin_readings).
#pragma once

#include <string>
#include <string_view>

#include "valdrin.h"

namespace valdrin_cli {

// What a time text is to the tool.
enum class utc_text {
    reading, // a reading the library takes
    outside, // a calendar time before the first reading or after the last in UTC
    no_time, // not of the ISO 8601 form the library reads, or no calendar time
};

// Reads an ISO 8601 time YYYY-MM-DDTHH:MM:SS[.f]Z or ...+HH:MM / -HH:MM as
// valdrin_time_from_text does, into *t in UTC. For utc_text::outside, *t
// holds the UTC time when the library gives one (month 0 when it does not).
// For utc_text::no_time, *why (when not null) is the library's sentence for
// what is wrong (valdrin_time_explain).
utc_text parse_utc(std::string_view s, valdrin_time *t, std::string *why = nullptr);

// YYYY-MM-DDTHH:MM:SS.mmmZ, as valdrin_time_to_text writes it; a year past
// 9999 has five digits. t is a calendar time of the years 1 to 32767.
std::string format_utc(const valdrin_time &t);

// The system clock's UTC reading, to the millisecond, as the library reads
// it; false when there is none or it lies outside the readings' years.
bool utc_now(valdrin_time *t);

// The first and the last reading, in VALDRIN_YEAR_MIN and VALDRIN_YEAR_MAX.
valdrin_time first_reading();
valdrin_time last_reading();

} // namespace valdrin_cli
