// SPDX-License-Identifier: MIT
// The likely reading of a header, which walks only the dates near now,
// against the plain walk over every reading of the header that it replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "likely.h"
#include "likely_reference.h"
#include "reading.h"
#include "reading_support.h"
#include "support.h"

using namespace valdrin;
using valdrin_test::describe;

namespace {

std::string params_text(const cipher_params &p)
{
    return std::to_string(p.key) + " " + std::to_string(p.multiplier) + " " + std::to_string(p.addend);
}

// Both give the same count and the same readings, for every array size
// that matters: none, one, all.
void expect_same(const cipher_params &p, const utc_reading &now)
{
    utc_reading want[kMaxAliases + 1], got[kMaxAliases + 1];
    const size_t n = every_reading_likely(p, now, want, kMaxAliases);
    ASSERT_EQ(likely_readings(p, now, got, kMaxAliases), n) << params_text(p) << " at " << describe(now);
    for (size_t i = 0; i < n && i < kMaxAliases; ++i)
        ASSERT_EQ(got[i], want[i]) << params_text(p) << " at " << describe(now) << ": reading " << i << " is "
                                   << describe(got[i]) << ", not " << describe(want[i]);
    ASSERT_EQ(likely_readings(p, now, nullptr, 0), n);
    utc_reading one;
    ASSERT_EQ(likely_readings(p, now, &one, 1), n);
    if (n > 0) {
        ASSERT_EQ(one, want[0]);
    }
}

struct generator {
    std::mt19937_64 &rng;

    int64_t span() const
    {
        utc_reading r;
        int64_t ms = 0;
        // The milliseconds from the first reading to the last.
        for (int64_t step = int64_t{1} << 50; step > 0; step /= 2)
            if (reading_after(kFirstReading, ms + step, &r))
                ms += step;
        return ms;
    }

    // A reading anywhere from the first to the last.
    utc_reading anywhere()
    {
        static const int64_t all = span();
        utc_reading r;
        reading_after(kFirstReading, std::uniform_int_distribution<int64_t>(0, all)(rng), &r);
        return r;
    }

    // A reading ms milliseconds around t, at most reach either way.
    utc_reading near(const utc_reading &t, int64_t reach)
    {
        return reading_clamped(t, std::uniform_int_distribution<int64_t>(-reach, reach)(rng));
    }

    // A reading whose header is special: milliseconds below 256 (keys 256
    // to 511, which also come from m + 256), the 31st or the 1st, the first
    // days and the last days of the calendar.
    utc_reading special()
    {
        utc_reading r = anywhere();
        switch (rng() % 5) {
        case 0: r.millisecond = static_cast<uint16_t>(rng() % 256); break;
        case 1:
            r.day = 31;
            r.month = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 6)(rng) * 2 + 1);
            if (r.month == 9 || r.month == 11)
                r.month = 12;
            break;
        case 2: r.day = 1; break;
        case 3: r = reading_clamped(kFirstReading, static_cast<int64_t>(rng() % (4 * kAliasMs))); break;
        default: r = reading_clamped(kLastReading, -static_cast<int64_t>(rng() % (4 * kAliasMs))); break;
        }
        return r;
    }

    // Parameters drawn from their ranges, which no reading may give.
    cipher_params drawn()
    {
        return {std::uniform_int_distribution<int32_t>(kKeyMin, kKeyMax)(rng),
                std::uniform_int_distribution<int32_t>(kMultiplierMin, kMultiplierMax)(rng),
                std::uniform_int_distribution<int32_t>(kAddendMin, kAddendMax)(rng)};
    }
};

TEST(LikelyWindow, SameAsEveryReadingWalked)
{
    VALDRIN_SEEDED_RNG(rng);
    generator g{rng};
    for (int round = 0; round < 1500; ++round) {
        const utc_reading made = round % 2 == 0 ? g.anywhere() : g.special();
        const cipher_params p = round % 7 == 6 ? g.drawn() : code_params(made);
        // Now anywhere, a little after the code was made, either side of the
        // skew, and at both ends of the calendar.
        const utc_reading nows[] = {
            g.anywhere(),
            g.near(made, 3 * kAliasMs),
            g.near(reading_clamped(made, -kSkewMs), 2),
            reading_clamped(made, static_cast<int64_t>(rng() % (1000 * 24 * 60 * 60 * uint64_t{1000}))),
            kFirstReading,
            kLastReading,
        };
        for (const utc_reading &now : nows) {
            expect_same(p, now);
            if (HasFatalFailure())
                return;
        }
    }
}

// The headers at the ends of the calendar, of the keys 256 to 511 and of
// the 31st and the 1st, with now at readings of the header spread over all
// of them (every one near the ends), each a millisecond either side of its
// skew.
TEST(LikelyWindow, EdgesTwinsAndMonthEnds)
{
    const utc_reading made[] = {
        kFirstReading,
        kLastReading,
        {1601, 1, 1, 0, 0, 0, 255},
        {1601, 1, 2, 23, 59, 59, 511},
        {30827, 12, 31, 23, 59, 59, 0},
        {30827, 12, 30, 0, 0, 0, 256},
        {2024, 5, 31, 23, 30, 0, 17},
        {2024, 6, 1, 0, 10, 0, 273},
        {2024, 12, 31, 12, 0, 0, 100},
        {2025, 1, 1, 12, 0, 0, 356},
        {2024, 2, 29, 22, 59, 0, 0},
        {2024, 3, 1, 0, 0, 0, 999},
        {2150, 6, 1, 12, 0, 0, 700},
        {1880, 6, 1, 12, 0, 0, 900},
    };
    for (const utc_reading &t : made) {
        const cipher_params p = code_params(t);
        utc_reading all[2048];
        const size_t count = readings_of(p, all, std::size(all));
        ASSERT_LE(count, std::size(all));
        const size_t stride = count > 48 ? count / 48 : 1;
        for (size_t i = 0; i < count; i += i < 12 || i + 12 >= count ? 1 : stride)
            for (const int64_t ms : {-kSkewMs - 1, -kSkewMs, -kSkewMs + 1, int64_t{0}, int64_t{-256}}) {
                expect_same(p, reading_clamped(all[i], ms));
                if (HasFatalFailure())
                    return;
            }
    }
}

} // namespace

// A writer's clock off by skew: the code is made at now + skew and read at
// now. For every skew of up to two days either way, at the edges of the
// sound clock's five minutes, of a day and of two days, the likely reading
// stays among the code's own readings (the reading it was made at is the
// likely one or an alias of it) and within 48 hours of it.
TEST(LikelySkew, WritersClockOffByUpToTwoDays)
{
    constexpr int64_t kHourMs = 60 * 60 * 1000;
    std::vector<int64_t> skews;
    for (int64_t h = -48; h <= 48; ++h)
        skews.push_back(h * kHourMs);
    for (const int64_t edge : {kSkewMs, kDayMs, 2 * kDayMs})
        for (const int64_t d : {int64_t{-1}, int64_t{1}}) {
            skews.push_back(edge + d);
            skews.push_back(-edge + d);
        }
    VALDRIN_SEEDED_RNG(rng);
    generator g{rng};
    std::vector<utc_reading> nows = {
        {2026, 12, 22, 7, 10, 0, 0},     {2024, 5, 31, 23, 30, 0, 17}, {2024, 6, 1, 0, 10, 0, 273},
        {2024, 12, 31, 23, 59, 59, 999}, {2025, 1, 1, 0, 0, 0, 100},   {2024, 2, 29, 12, 0, 0, 0},
    };
    for (int i = 0; i < 40; ++i)
        nows.push_back(g.near({2025, 6, 15, 12, 0, 0, 0}, int64_t{20} * 366 * kDayMs));
    for (const utc_reading &now : nows)
        for (const int64_t skew : skews) {
            const utc_reading made = reading_clamped(now, skew);
            const cipher_params p = code_params(made);
            utc_reading found[kMaxAliases + 1];
            const size_t n = likely_readings(p, now, found, std::size(found));
            ASSERT_GE(n, 1u);
            ASSERT_LE(n, kMaxAliases);
            const auto own = [&] {
                for (size_t i = 0; i < n; ++i)
                    if (found[i] == made)
                        return true;
                return false;
            };
            const int64_t off = unix_ms_of(found[0]) - unix_ms_of(made);
            EXPECT_TRUE(own()) << describe(made) << " read at " << describe(now) << " is likely " << describe(found[0]);
            EXPECT_LE(off < 0 ? -off : off, 2 * kDayMs)
                << describe(made) << " read at " << describe(now) << " is likely " << describe(found[0]);
            if (HasFailure())
                return;
        }
}

namespace {

// A number below n, drawn from rng.
size_t below(std::mt19937_64 &rng, size_t n) { return static_cast<size_t>(rng() % n); }

} // namespace

// The table of the headers asked last gives what the walk gives,
// over a stream of questions that repeats headers (the table's hits), brings
// many more headers than it holds (its slots taken over) and asks the same
// header at other times now.
TEST(LikelyCached, SameAsTheWalkOverRepeatedHeaders)
{
    VALDRIN_SEEDED_RNG(rng);
    generator g{rng};
    const utc_reading base{2025, 3, 9, 8, 0, 0, 0};
    std::vector<utc_reading> nows = {base, reading_clamped(base, kDayMs), g.anywhere()};
    std::vector<cipher_params> headers;
    for (int i = 0; i < 100; ++i)
        headers.push_back(i % 10 == 9 ? g.drawn() : code_params(i % 4 == 3 ? g.special() : g.near(base, 3 * kDayMs)));
    for (int round = 0; round < 3000; ++round) {
        // Mostly the first few headers, as a batch of codes made together.
        const size_t k = round % 3 == 0 ? below(rng, headers.size()) : below(rng, 4);
        const cipher_params &p = headers[k];
        const utc_reading &now = nows[round % 7 == 0 ? below(rng, nows.size()) : 0];
        utc_reading want[kMaxAliases], got[kMaxAliases];
        const size_t n = likely_readings(p, now, want, kMaxAliases);
        ASSERT_EQ(likely_readings_cached(p, now, got), n) << params_text(p) << " at " << describe(now);
        for (size_t i = 0; i < n && i < kMaxAliases; ++i)
            ASSERT_EQ(got[i], want[i]) << params_text(p) << " at " << describe(now) << ": reading " << i;
    }
}
