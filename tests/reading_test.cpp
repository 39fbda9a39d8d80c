// SPDX-License-Identifier: MIT
// Clock readings: the calendar the library takes, and the inverse of the
// clock rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>
#include <utility>

#include "reading.h"
#include "reading_support.h"
#include "support.h"

using namespace valdrin;
using valdrin_test::describe;

namespace {

bool earlier(const utc_reading &a, const utc_reading &b)
{
    const uint16_t a_fields[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const uint16_t b_fields[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    return std::lexicographical_compare(std::begin(a_fields), std::end(a_fields), std::begin(b_fields),
                                        std::end(b_fields));
}

struct validity_row {
    utc_reading t;
    bool valid;
    const char *why;
};

const validity_row kValidity[] = {
    {{1601, 1, 1, 0, 0, 0, 0}, true, "the first reading"},
    {{1600, 12, 31, 23, 59, 59, 999}, false, "before the first"},
    {{30827, 12, 31, 23, 59, 59, 999}, true, "the last reading"},
    {{30828, 1, 1, 0, 0, 0, 0}, false, "after the last"},
    {{2000, 2, 29, 12, 0, 0, 0}, true, "2000 is a leap year"},
    {{1900, 2, 29, 12, 0, 0, 0}, false, "1900 is not"},
    {{2024, 2, 29, 12, 0, 0, 0}, true, "2024 is"},
    {{2023, 2, 29, 12, 0, 0, 0}, false, "2023 is not"},
    {{2024, 4, 31, 12, 0, 0, 0}, false, "April has 30 days"},
    {{2024, 13, 1, 12, 0, 0, 0}, false, "month 13"},
    {{2024, 0, 1, 12, 0, 0, 0}, false, "month 0"},
    {{2024, 5, 0, 12, 0, 0, 0}, false, "day 0"},
    {{2024, 5, 257, 12, 0, 0, 0}, false, "day 257, which is 1 in 8 bits"},
    {{2024, 257, 1, 12, 0, 0, 0}, false, "month 257"},
    {{2024, 5, 17, 24, 0, 0, 0}, false, "hour 24"},
    {{2024, 5, 17, 23, 60, 0, 0}, false, "minute 60"},
    {{2024, 5, 17, 23, 59, 60, 0}, false, "second 60: days have 86400 seconds"},
    {{2024, 5, 17, 23, 59, 59, 1000}, false, "millisecond 1000"},
};

TEST(Calendar, Validity)
{
    for (const validity_row &r : kValidity)
        EXPECT_EQ(calendar_valid(r.t), r.valid) << describe(r.t) << ": " << r.why;
}

TEST(Calendar, ReadingAfter)
{
    struct row {
        utc_reading from;
        int64_t ms;
        bool ok;
        utc_reading to;
    };
    const row rows[] = {
        {{2024, 2, 28, 23, 59, 59, 999}, 1, true, {2024, 2, 29, 0, 0, 0, 0}},
        {{2023, 2, 28, 23, 59, 59, 999}, 1, true, {2023, 3, 1, 0, 0, 0, 0}},
        {{1999, 12, 31, 23, 59, 59, 999}, 1, true, {2000, 1, 1, 0, 0, 0, 0}},
        {{2000, 1, 1, 0, 0, 0, 0}, -1, true, {1999, 12, 31, 23, 59, 59, 999}},
        {{2024, 5, 17, 13, 45, 30, 123}, 86400000, true, {2024, 5, 18, 13, 45, 30, 123}},
        {{30827, 12, 31, 23, 59, 59, 999}, 1, false, {}},
        {{1601, 1, 1, 0, 0, 0, 0}, -1, false, {}},
    };
    for (const row &r : rows) {
        utc_reading to{};
        ASSERT_EQ(reading_after(r.from, r.ms, &to), r.ok) << describe(r.from) << " + " << r.ms;
        if (r.ok) {
            EXPECT_EQ(to, r.to) << describe(r.from) << " + " << r.ms << " gave " << describe(to);
        }
    }
}

TEST(Calendar, FromUnixMilliseconds)
{
    struct row {
        int64_t ms;
        bool ok;
        utc_reading t;
    };
    const row rows[] = {
        {0, true, {1970, 1, 1, 0, 0, 0, 0}},
        {1715953530123, true, {2024, 5, 17, 13, 45, 30, 123}},
        {-1, true, {1969, 12, 31, 23, 59, 59, 999}},
        // Leap days of years divisible by 4 and by 400, and the day after 28
        // February in 1900, no leap year.
        {951782400000, true, {2000, 2, 29, 0, 0, 0, 0}},
        {1709164800000, true, {2024, 2, 29, 0, 0, 0, 0}},
        {-2203891200000, true, {1900, 3, 1, 0, 0, 0, 0}},
        {-11644473600000, true, {1601, 1, 1, 0, 0, 0, 0}},
        {-11644473600001, false, {}},
        {910670515199999, true, {30827, 12, 31, 23, 59, 59, 999}},
        {910670515200000, false, {}},
    };
    for (const row &r : rows) {
        utc_reading t{};
        ASSERT_EQ(reading_from_unix_ms(r.ms, &t), r.ok) << r.ms;
        if (r.ok) {
            EXPECT_EQ(t, r.t) << r.ms << " gave " << describe(t);
        }
    }
}

// Every reading that readings_of returns gives the parameters back, the
// readings are valid and in order, and the reading they came from is among
// them.
void expect_inverse(const utc_reading &t)
{
    const cipher_params p = code_params(t);
    const size_t count = readings_of(p, nullptr, 0);
    std::vector<utc_reading> all(count);
    ASSERT_EQ(readings_of(p, all.data(), all.size()), count);
    bool found = false;
    for (size_t i = 0; i < count; ++i) {
        ASSERT_TRUE(calendar_valid(all[i])) << describe(all[i]);
        ASSERT_EQ(code_params(all[i]), p) << describe(all[i]) << " is listed for " << describe(t);
        if (i > 0) {
            ASSERT_TRUE(earlier(all[i - 1], all[i])) << describe(all[i - 1]) << " before " << describe(all[i]);
        }
        found |= all[i] == t;
    }
    EXPECT_TRUE(found) << describe(t) << " is missing from its own " << count << " readings";
}

TEST(Readings, ComeBackFromTheirParameters)
{
    const utc_reading fixed[] = {
        {2150, 6, 1, 12, 0, 0, 300},      {1880, 6, 1, 12, 0, 0, 900},    {1892, 2, 3, 23, 59, 59, 999},
        {1892, 2, 3, 0, 0, 0, 999},       {2147, 3, 1, 0, 0, 0, 0},       {1601, 1, 1, 0, 0, 0, 0},
        {30827, 12, 31, 23, 59, 59, 999}, {2024, 5, 17, 13, 45, 30, 123}, {2024, 2, 29, 23, 59, 59, 0},
        {2169, 11, 14, 0, 0, 0, 0},       {1892, 2, 4, 0, 0, 0, 0},
    };
    for (const utc_reading &t : fixed)
        expect_inverse(t);
    VALDRIN_SEEDED_RNG(rng);
    using namespace std::chrono;
    const auto first = sys_days{year{1601} / 1 / 1}, last = sys_days{year{30827} / 12 / 31};
    std::uniform_int_distribution<int64_t> pick(0, (last - first).count() * 86400000 + 86399999);
    for (int round = 0; round < 3000; ++round) {
        utc_reading t;
        ASSERT_TRUE(reading_after(kFirstReading, pick(rng), &t));
        expect_inverse(t);
        if (HasFatalFailure())
            return;
    }
}

// The readings of a header made inside 1892-2147 with an exact multiplier
// start with the one in range; those made outside list their own date too.
TEST(Readings, Known)
{
    // Key 300 comes from the milliseconds 44 and 300, 12:00 also from 11:23
    // and 10:46, and 1 June also from 31 May: 2 x 3 x 2 readings.
    const cipher_params p2150{300, 93481, 19860};
    std::vector<utc_reading> r(readings_of(p2150, nullptr, 0));
    readings_of(p2150, r.data(), r.size());
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r.front(), (utc_reading{2150, 5, 31, 10, 46, 0, 44})) << describe(r.front());
    EXPECT_EQ(r.back(), (utc_reading{2150, 6, 1, 12, 0, 0, 300})) << describe(r.back());
}

TEST(Readings, NoneForParametersNoReadingGives)
{
    const cipher_params none[] = {
        {255, 48976, 24839},  // key below 256
        {1000, 48976, 24839}, // key above 999
        {379, 48976, 4168},   // addend below 11K
        {379, 48976, 46329},  // addend past 23:59:59 (the 23-minute hour reaches only so far)
        {379, 100000, 24839}, // multiplier past five digits
        {379, -1, 24839},     // multiplier below 0
    };
    for (const cipher_params &p : none)
        EXPECT_EQ(readings_of(p, nullptr, 0), 0u) << p.key << ' ' << p.multiplier << ' ' << p.addend;
}

// Parameters from anywhere in 32 bits: each field at the extremes, either
// side of its range and of the multiplier's 16-bit carry. A field outside
// its range gives no reading; in range, every reading listed gives the
// parameters back. Run under UBSan (the asan preset), this shows that no
// field takes part in arithmetic before its range is known.
TEST(Readings, ExtremeParameters)
{
    constexpr int32_t lo = INT32_MIN, hi = INT32_MAX;
    const int32_t keys[] = {lo, lo + 1, -1, 0, 1, kKeyMin - 1, kKeyMin, 511, 512, kKeyMax, kKeyMax + 1, hi - 1, hi};
    const int32_t multipliers[] = {
        lo, lo + 1, -1, 0, 1, 47623, 65535, 65536, 65537, kMultiplierMax, kMultiplierMax + 1, hi - 1, hi};
    const int32_t addends[] = {lo,         lo + 1,         -1,     0, 1, kAddendMin - 1, kAddendMin, 24839,
                               kAddendMax, kAddendMax + 1, hi - 1, hi};
    for (const int32_t k : keys)
        for (const int32_t m : multipliers)
            for (const int32_t a : addends) {
                const cipher_params p{k, m, a};
                const bool in_range = k >= kKeyMin && k <= kKeyMax && m >= kMultiplierMin && m <= kMultiplierMax &&
                                      a >= kAddendMin && a <= kAddendMax;
                utc_reading listed[64];
                const size_t count = readings_of(p, listed, std::size(listed));
                if (!in_range) {
                    EXPECT_EQ(count, 0u) << k << ' ' << m << ' ' << a;
                    continue;
                }
                for (size_t i = 0; i < count && i < std::size(listed); ++i)
                    ASSERT_EQ(code_params(listed[i]), p) << describe(listed[i]) << " for " << k << ' ' << m << ' ' << a;
            }
}

// Writes only the window asked for: from the first-th reading, at most max.
TEST(Readings, Window)
{
    const cipher_params p = code_params({2024, 5, 17, 13, 45, 30, 123});
    const size_t count = readings_of(p, nullptr, 0);
    ASSERT_GT(count, 10u);
    std::vector<utc_reading> all(count);
    readings_of(p, all.data(), count);
    for (size_t first : {size_t{0}, size_t{3}, count - 2, count, count + 5}) {
        utc_reading window[4];
        std::fill(std::begin(window), std::end(window), kFirstReading);
        EXPECT_EQ(readings_of(p, window, 4, first), count);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(window[i], first + i < count ? all[first + i] : kFirstReading) << first << '+' << i;
    }
}

// The readings of a window are exactly those of the whole walk that lie in
// it, in the same order, for windows of a few days up to the whole calendar.
TEST(Readings, WithinAWindowOfTime)
{
    VALDRIN_SEEDED_RNG(rng);
    using namespace std::chrono;
    const auto first = sys_days{year{1601} / 1 / 1}, last = sys_days{year{30827} / 12 / 31};
    const int64_t all_ms = (last - first).count() * 86400000 + 86399999;
    std::uniform_int_distribution<int64_t> pick(0, all_ms);
    const auto collect = [](void *context, size_t i, const utc_reading &r) {
        auto &v = *static_cast<std::vector<utc_reading> *>(context);
        ASSERT_EQ(i, v.size());
        v.push_back(r);
    };
    for (int round = 0; round < 400; ++round) {
        utc_reading made;
        ASSERT_TRUE(reading_after(kFirstReading, pick(rng), &made));
        if (round % 4 == 1)
            made.millisecond = static_cast<uint16_t>(rng() % 256);
        const cipher_params p = code_params(made);
        std::vector<utc_reading> every;
        each_reading(p, SIZE_MAX, collect, &every);
        // Windows: around the reading, from anywhere to anywhere, empty
        // (to before from), and the whole calendar.
        const int64_t reach[] = {0, 1, 2 * 86400000, 400LL * 86400000, 200LL * 365 * 86400000};
        for (const int64_t r : reach) {
            utc_reading from, to;
            if (!reading_after(made, -r, &from))
                from = kFirstReading;
            if (!reading_after(made, r, &to))
                to = kLastReading;
            utc_reading a, b;
            ASSERT_TRUE(reading_after(kFirstReading, pick(rng), &a));
            ASSERT_TRUE(reading_after(kFirstReading, pick(rng), &b));
            const std::pair<utc_reading, utc_reading> windows[] = {
                {from, to}, {a, b}, {b, a}, {kFirstReading, kLastReading}, {made, made}};
            for (const auto &[lo, hi] : windows) {
                std::vector<utc_reading> want, got;
                for (const utc_reading &x : every)
                    if (!earlier(x, lo) && !earlier(hi, x))
                        want.push_back(x);
                EXPECT_EQ(each_reading_within(p, lo, hi, collect, &got), want.size());
                ASSERT_EQ(got, want) << describe(made) << " from " << describe(lo) << " to " << describe(hi);
            }
        }
    }
    // Parameters no reading gives have no reading in any window.
    EXPECT_EQ(each_reading_within({255, 48976, 24839}, kFirstReading, kLastReading, collect, nullptr), 0u);
}

} // namespace
