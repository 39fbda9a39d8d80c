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

// Calls each(reading) for every reading of p, in batches from readings_of.
template <class Each> void each_reading(const cipher_params &p, Each each)
{
    utc_reading batch[32];
    const size_t count = readings_of(p, batch, std::size(batch), 0);
    for (size_t done = 0; done < count; done += std::size(batch)) {
        if (done > 0)
            readings_of(p, batch, std::size(batch), done);
        for (size_t i = done; i < count && i < done + std::size(batch); ++i)
            each(batch[i - done]);
    }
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
    const utc_reading bound = clamped_after(now, kSkewMs);
    bool any = false, before = false;
    utc_reading likely{}, earliest{};
    each_reading(p, [&](const utc_reading &r) {
        if (!any || reading_before(r, earliest))
            earliest = r;
        any = true;
        if (!reading_before(bound, r) && (!before || reading_before(likely, r))) {
            likely = r;
            before = true;
        }
    });
    if (!any)
        return 0;
    if (!before)
        likely = earliest;
    // Keys 256 to 511 come from the milliseconds m and m + 256 alike.
    if (utc_reading twin; reading_after(likely, -256, &twin) && code_params(twin) == p)
        likely = twin;

    // The aliases, earliest first, after the likely reading.
    const utc_reading from = clamped_after(likely, -kAliasMs), to = clamped_after(likely, kAliasMs);
    utc_reading aliases[kMaxAliases];
    size_t n = 0;
    each_reading(p, [&](const utc_reading &r) {
        if (r == likely || reading_before(r, from) || reading_before(to, r) || n == std::size(aliases))
            return;
        size_t at = n++;
        for (; at > 0 && reading_before(r, aliases[at - 1]); --at)
            aliases[at] = aliases[at - 1];
        aliases[at] = r;
    });
    if (max > 0)
        out[0] = likely;
    for (size_t i = 0; i < n && i + 1 < max; ++i)
        out[i + 1] = aliases[i];
    return n + 1;
}

} // namespace valdrin
