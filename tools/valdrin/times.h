// UTC readings as text, and the readings that give a code's parameters.
//
// A writer derives its code parameters from a reading: key K = milliseconds,
// plus 256 below 256; multiplier = ((year - 1900) * 12 + month) * 30 + day
// + 11K; addend = (hour * 23 + minute) * 60 + second + 11K. Read back, a key
// below 512 stands for two milliseconds (m and m + 256), a day 1 also for the
// 31st of the month before, and h:m also for (h + 1):(m - 23) and
// (h + 2):(m - 46), so up to 2 x 2 x 3 readings give the same parameters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "valdrin.h"

namespace valdrin_cli {

// Most readings that give one set of code parameters.
inline constexpr size_t kMaxReadings = 12;

// The first and last days whose readings give multipliers that fit the
// header's five digits: 1892-02-04 and 2147-02-28.
inline constexpr valdrin_time kFirstReading{1892, 2, 4, 0, 0, 0, 0};
inline constexpr valdrin_time kLastReading{2147, 2, 28, 23, 59, 59, 999};

bool is_calendar_time(const valdrin_time &t);

// t lies from kFirstReading to kLastReading.
bool in_writer_range(const valdrin_time &t);

// The readings the library takes: 1601-01-01 to 30827-12-31.
inline constexpr valdrin_time kFirstCalendar{1601, 1, 1, 0, 0, 0, 0};
inline constexpr valdrin_time kLastCalendar{30827, 12, 31, 23, 59, 59, 999};

// t lies from kFirstCalendar to kLastCalendar.
bool in_calendar_range(const valdrin_time &t);

// Reads exactly YYYY-MM-DDTHH:MM:SS.mmmZ, the year of four or five digits,
// holding a real calendar time.
bool parse_utc(std::string_view s, valdrin_time *t);

// YYYY-MM-DDTHH:MM:SS.mmmZ; a year past 9999 has five digits.
std::string format_utc(const valdrin_time &t);

// Milliseconds since 1970-01-01T00:00:00.000Z on the system's UTC clock.
long long utc_now_ms();

// The UTC reading at ms milliseconds since 1970-01-01T00:00:00.000Z; false
// outside the years 1 to 9999.
bool utc_from_ms(long long ms, valdrin_time *t);

// Every reading in the writer range that gives exactly p, earliest first.
// out holds kMaxReadings. Returns how many there are; none for parameters
// that no reading gives.
size_t readings_for(const valdrin_params &p, valdrin_time *out);

} // namespace valdrin_cli
