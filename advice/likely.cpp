// SPDX-License-Identifier: MIT
#include "likely.h"

#include <iterator>

namespace valdrin {
namespace {

// The reading ms milliseconds from t, held at the ends of the calendar.
utc_reading clamped_after(const utc_reading &t, int64_t ms)
{
    utc_reading r;
    if (reading_after(t, ms, &r))
        return r;
    return ms < 0 ? kFirstReading : kLastReading;
}

// The reading at index i of readings_of(p), earliest first.
utc_reading reading_at_index(const cipher_params &p, size_t i)
{
    utc_reading r{};
    readings_of(p, &r, 1, i);
    return r;
}

} // namespace

bool reading_before(const utc_reading &a, const utc_reading &b)
{
    const uint16_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const uint16_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    for (size_t i = 0; i < std::size(x); ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return false;
}

size_t likely_readings(const cipher_params &p, const utc_reading &now, utc_reading *out, size_t max)
{
    // readings_of lists every reading of p earliest first; each call walks
    // them all, so the likely one is found by halving, and its aliases,
    // which lie next to it in that order, are read in one window.
    const size_t count = readings_of(p, nullptr, 0, 0);
    if (count == 0)
        return 0;
    const utc_reading bound = clamped_after(now, kSkewMs);
    size_t after = 0, upto = count; // readings [0, after) lie at or before bound, [upto, count) after it
    while (after < upto) {
        const size_t mid = after + (upto - after) / 2;
        if (reading_before(bound, reading_at_index(p, mid)))
            upto = mid;
        else
            after = mid + 1;
    }
    size_t index = after > 0 ? after - 1 : 0;
    utc_reading likely = reading_at_index(p, index);
    // Keys 256 to 511 come from the milliseconds m and m + 256 alike: the
    // earlier of the two stands for both.
    if (utc_reading twin; reading_after(likely, -256, &twin) && code_params(twin) == p) {
        likely = twin;
        --index; // the reading just before in that order
    }

    // The aliases: at most kMaxAliases readings lie within kAliasMs of the
    // likely one, so all of them within kMaxAliases - 1 places of it.
    utc_reading window[2 * kMaxAliases - 1];
    const size_t first = index >= kMaxAliases - 1 ? index - (kMaxAliases - 1) : 0;
    const size_t got = readings_of(p, window, std::size(window), first);
    const size_t in_window = got - first < std::size(window) ? got - first : std::size(window);
    const utc_reading from = clamped_after(likely, -kAliasMs), to = clamped_after(likely, kAliasMs);
    if (max > 0)
        out[0] = likely;
    size_t n = 1;
    for (size_t i = 0; i < in_window; ++i) {
        const utc_reading &r = window[i];
        if (r == likely || reading_before(r, from) || reading_before(to, r))
            continue;
        if (n < max)
            out[n] = r;
        ++n;
    }
    return n;
}

} // namespace valdrin
