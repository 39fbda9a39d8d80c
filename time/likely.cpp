// SPDX-License-Identifier: MIT
#include "likely.h"

#include <cstdint>
#include <iterator>

#include "memo.h"

namespace valdrin {

utc_reading reading_clamped(const utc_reading &t, int64_t ms)
{
    utc_reading r;
    if (reading_after(t, ms, &r))
        return r;
    return ms < 0 ? kFirstReading : kLastReading;
}

bool reading_before(const utc_reading &a, const utc_reading &b)
{
    const uint16_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const uint16_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    for (size_t i = 0; i < std::size(x); ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return false;
}

const utc_reading &likely_choice(const utc_reading *before, const utc_reading *after, const utc_reading &now)
{
    if (after == nullptr)
        return *before;
    if (before == nullptr)
        return *after;
    const int64_t t = unix_ms_of(now), back = t - unix_ms_of(*before), ahead = unix_ms_of(*after) - t;
    if (back < kDayMs)
        return *before;
    if (ahead <= kDayMs)
        return *after;
    return back <= ahead ? *before : *after;
}

size_t likely_readings(const cipher_params &p, const utc_reading &now, utc_reading *out, size_t max)
{
    // Raw multipliers 65536 apart give dates about 182 years apart, so a
    // window of 183 years before the bound holds the likely reading of
    // almost every header; a window twice as long as the one before, and
    // further back each time, finds it wherever it is. Each window walks
    // only its own dates, and the first, of two days, only the date term of
    // the bound: a code is mostly read soon after it was made.
    constexpr int64_t kNearMs = 2 * 24 * 60 * 60 * 1000;
    constexpr int64_t kSpanMs = int64_t{183} * 366 * 24 * 60 * 60 * 1000;
    constexpr auto next_span = [](int64_t span) { return span == kNearMs ? kSpanMs : 2 * span; };
    struct latest {
        bool found = false;
        utc_reading r{};
    };
    const auto keep_last = [](void *context, size_t, const utc_reading &r) {
        auto &l = *static_cast<latest *>(context);
        l.found = true;
        l.r = r;
    };
    const utc_reading bound = reading_clamped(now, kSkewMs);
    latest l;
    utc_reading to = bound;
    for (int64_t span = kNearMs; !l.found; span = next_span(span)) {
        const utc_reading from = reading_clamped(to, -span);
        each_reading_within(p, from, to, keep_last, &l);
        if (from == kFirstReading || !reading_after(from, -1, &to))
            break;
    }
    // The earliest after the bound, found the same way forwards, is needed
    // only when the latest before it is a day old or more, or missing: a
    // code read soon after it was made costs the walk back alone.
    latest e;
    const bool recent = l.found && unix_ms_of(now) - unix_ms_of(l.r) < kDayMs;
    if (utc_reading from; !recent && reading_after(bound, 1, &from)) {
        for (int64_t span = kNearMs;; span = next_span(span)) {
            const utc_reading until = reading_clamped(from, span);
            each_reading_within(
                p, from, until,
                [](void *context, size_t i, const utc_reading &r) {
                    auto &first = *static_cast<latest *>(context);
                    if (i == 0) {
                        first.found = true;
                        first.r = r;
                    }
                },
                &e);
            if (e.found || until == kLastReading || !reading_after(until, 1, &from))
                break;
        }
    }
    if (!l.found && !e.found)
        return 0;
    utc_reading likely = likely_choice(l.found ? &l.r : nullptr, e.found ? &e.r : nullptr, now);
    // Keys 256 to 511 come from the milliseconds m and m + 256 alike: the
    // earlier of the two stands for both.
    if (utc_reading twin; reading_after(likely, -256, &twin) && code_params(twin) == p)
        likely = twin;

    struct aliases {
        utc_reading likely;
        utc_reading found[kMaxAliases];
        size_t n = 0, all = 0;
    } a{likely, {}};
    each_reading_within(
        p, reading_clamped(likely, -kAliasMs), reading_clamped(likely, kAliasMs),
        [](void *context, size_t, const utc_reading &r) {
            auto &window = *static_cast<aliases *>(context);
            if (r == window.likely)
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

namespace {

// One header's answer: the header and the time it was asked at, the count
// and the readings kept.
struct likely_entry {
    std::atomic<bool> busy;
    bool used;
    cipher_params p;
    utc_reading now;
    size_t n;
    utc_reading found[kMaxAliases];
};

// Thirty-two headers, placed by their values: in a batch of lines over a
// few headers each is walked once, and a line's likely reading costs a
// lookup and a copy where the walk of its dates costs about 260 ns
// (read_line/bare_likely: 286 ns before, 120 ns with the table). Shared by
// the threads rather than one a thread: a thread's own table would need the
// C library's thread storage in a host linked statically.
constexpr size_t kLikelyEntries = 32;
likely_entry g_likely[kLikelyEntries];

size_t likely_slot(const cipher_params &p)
{
    const auto h = static_cast<uint32_t>(p.key) * 0x9E3779B1u ^ static_cast<uint32_t>(p.multiplier) * 0x85EBCA77u ^
                   static_cast<uint32_t>(p.addend) * 0xC2B2AE3Du;
    return (h ^ (h >> 15)) % kLikelyEntries;
}

} // namespace

size_t likely_readings_cached(const cipher_params &p, const utc_reading &now, utc_reading out[kMaxAliases])
{
    likely_entry &e = g_likely[likely_slot(p)];
    const memo_slot slot(e.busy);
    if (!slot.held())
        return likely_readings(p, now, out, kMaxAliases);
    if (!e.used || !(e.p == p) || !(e.now == now)) {
        e.n = likely_readings(p, now, e.found, kMaxAliases);
        e.p = p;
        e.now = now;
        e.used = true;
    }
    const size_t kept = e.n < kMaxAliases ? e.n : kMaxAliases;
    for (size_t i = 0; i < kept; ++i)
        out[i] = e.found[i];
    return e.n;
}

} // namespace valdrin
