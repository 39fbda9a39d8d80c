// SPDX-License-Identifier: MIT
// UTC readings as ISO 8601 texts: the one form every front end reads a time
// in, and the one it writes a reading in.
//
// Read: YYYY-MM-DDTHH:MM:SS, the year of four digits or of five past 9999
// (no leading zero), then optionally '.' and 1 to 3 fractional digits, then
// Z or an offset +HH:MM / -HH:MM of at most 23:59, which is taken off. The
// letters are upper case; nothing comes before or after. Written:
// YYYY-MM-DDTHH:MM:SS.mmmZ, a year past 9999 in five digits.
#pragma once

#include <cstddef>
#include <string_view>

#include "reading.h"

namespace valdrin {

// The longest text the reader takes: a five-digit year, three fractional
// digits and an offset.
inline constexpr size_t kTimeTextMax = 30;
// The longest text the writer makes, 30827-12-31T23:59:59.999Z.
inline constexpr size_t kTimeTextWritten = 25;

enum class time_text_fault {
    none,
    form,     // not of the form above
    calendar, // of the form, but no calendar time (30 February, hour 24, second 60)
    outside,  // a calendar time, but no reading: before 1601 or after 30827 in UTC
};

struct time_text_result {
    time_text_fault fault;
    // 1-based position of the first character at fault (one past the end
    // for a text cut short, the field's first digit for a calendar fault);
    // 0 for a time outside the readings.
    size_t position;
    // For a calendar fault, the field no calendar has and the fields read
    // up to it (the later ones as in 0001-01-01T00:00:00.000).
    civil_field field = civil_field::none;
    civil_time civil{};
};

// Reads text into *utc. The first fault from the left counts: a field no
// calendar has (a month 13) before a later fault of the form. On
// time_text_fault::outside, *utc holds the UTC time
// the text names when that lies in the years 1 to 32767, else all zeros; on
// a form or calendar fault it is left as it was.
time_text_result read_time_text(std::string_view text, utc_reading *utc);

// Writes t, a calendar time of the years 1 to 32767, in the written form
// into out (with its terminating zero); returns its length, or 0 when t is
// no such time or out_size is too small, writing nothing.
size_t write_time_text(const utc_reading &t, char *out, size_t out_size);

} // namespace valdrin
