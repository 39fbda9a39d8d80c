// SPDX-License-Identifier: MIT
#include "likely.h"

#include <cstdint>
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
    // Two passes over the readings of p, earliest first: the likely one,
    // then the aliases beside it.
    struct pick {
        utc_reading bound, likely;
    } k{clamped_after(now, kSkewMs), {}};
    const size_t count = each_reading(
        p, SIZE_MAX,
        [](void *context, size_t i, const utc_reading &r) {
            auto &seen = *static_cast<pick *>(context);
            if (!reading_before(seen.bound, r)) {
                seen.likely = r; // the latest so far, in this order
            } else if (i == 0) {
                seen.likely = r; // the earliest, when none lies before bound
            }
        },
        &k);
    if (count == 0)
        return 0;
    utc_reading likely = k.likely;
    // Keys 256 to 511 come from the milliseconds m and m + 256 alike: the
    // earlier of the two stands for both.
    if (utc_reading twin; reading_after(likely, -256, &twin) && code_params(twin) == p)
        likely = twin;

    struct aliases {
        utc_reading likely, from, to;
        utc_reading found[kMaxAliases];
        size_t n = 0, all = 0;
    } a{likely, clamped_after(likely, -kAliasMs), clamped_after(likely, kAliasMs), {}};
    each_reading(
        p, SIZE_MAX,
        [](void *context, size_t, const utc_reading &r) {
            auto &window = *static_cast<aliases *>(context);
            if (r == window.likely || reading_before(r, window.from) || reading_before(window.to, r))
                return;
            if (window.n < std::size(window.found))
                window.found[window.n++] = r;
            ++window.all;
        },
        &a);
    if (max > 0)
        out[0] = likely;
    for (size_t i = 0; i < a.n && i + 1 < max; ++i)
        out[i + 1] = a.found[i];
    return a.all + 1;
}

} // namespace valdrin
