// SPDX-License-Identifier: MIT
// The likely reading as it was found before the walk near now: two passes
// over every reading of the header (some 480 for a header of today), the
// latest at or before now plus the skew and the earliest after it, the one
// of them likely_choice takes, the earlier of a millisecond twin, then every
// other reading within two days of it. The tests hold likely_readings to it and the benchmarks time
// it beside it; the library does not use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "likely.h"
#include "reading.h"

namespace valdrin {

inline size_t every_reading_likely(const cipher_params &p, const utc_reading &now, utc_reading *out, size_t max)
{
    struct pick {
        utc_reading bound, before, after;
        bool has_before = false, has_after = false;
    } k{reading_clamped(now, kSkewMs), {}, {}};
    const size_t count = each_reading(
        p, SIZE_MAX,
        [](void *context, size_t, const utc_reading &r) {
            auto &seen = *static_cast<pick *>(context);
            if (!reading_before(seen.bound, r)) {
                seen.before = r;
                seen.has_before = true;
            } else if (!seen.has_after) {
                seen.after = r;
                seen.has_after = true;
            }
        },
        &k);
    if (count == 0)
        return 0;
    utc_reading likely = likely_choice(k.has_before ? &k.before : nullptr, k.has_after ? &k.after : nullptr, now);
    if (utc_reading twin; reading_after(likely, -256, &twin) && code_params(twin) == p)
        likely = twin;
    struct aliases {
        utc_reading likely, from, to;
        utc_reading found[kMaxAliases];
        size_t n = 0, all = 0;
    } a{likely, reading_clamped(likely, -kAliasMs), reading_clamped(likely, kAliasMs), {}};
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
