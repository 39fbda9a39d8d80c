// SPDX-License-Identifier: MIT
// The tool's readings as text: the ISO 8601 forms --at takes, the form it
// writes, and the system clock's milliseconds as a reading. Which readings
// give a header is the library's (valdrin_readings), tested there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "times.h"
#include "valdrin.h"
#include "../support.h"

using namespace valdrin_cli;

// Found by argument lookup, so at the namespace of valdrin_time.
static auto key_of(const valdrin_time &t)
{
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}
inline bool operator==(const valdrin_time &a, const valdrin_time &b) { return key_of(a) == key_of(b); }

TEST(UtcText, RoundTripsEveryField)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int i = 0; i < 10000; ++i) {
        const valdrin_time t{static_cast<unsigned short>(rng() % 10000),  static_cast<unsigned short>(1 + rng() % 12),
                             static_cast<unsigned short>(1 + rng() % 28), static_cast<unsigned short>(rng() % 24),
                             static_cast<unsigned short>(rng() % 60),     static_cast<unsigned short>(rng() % 60),
                             static_cast<unsigned short>(rng() % 1000)};
        valdrin_time back{};
        ASSERT_TRUE(parse_utc(format_utc(t), &back)) << format_utc(t);
        EXPECT_EQ(back, t) << format_utc(t);
    }
}

TEST(UtcText, AcceptsIso8601ReadingsInUtcOrWithAnOffset)
{
    // What is given, and the UTC reading it stands for.
    const std::pair<const char *, const char *> good[] = {
        {"2024-02-29T23:59:59.999Z", "2024-02-29T23:59:59.999Z"},
        {"2000-02-29T00:00:00.000Z", "2000-02-29T00:00:00.000Z"},
        {"30827-12-31T23:59:59.999Z", "30827-12-31T23:59:59.999Z"},
        {"2024-05-17T13:45:30Z", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T13:45:30.1Z", "2024-05-17T13:45:30.100Z"},
        {"2024-05-17T13:45:30.12Z", "2024-05-17T13:45:30.120Z"},
        {"2024-05-17T13:45:30.012Z", "2024-05-17T13:45:30.012Z"},
        {"2024-05-17T15:45:30.123+02:00", "2024-05-17T13:45:30.123Z"},
        {"2024-05-17T13:45:30+00:00", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T13:45:30-00:00", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T08:15:30.5-05:30", "2024-05-17T13:45:30.500Z"},
        // Offsets that move the date: across a month, a leap day, a year.
        {"2024-03-01T01:00:00+02:00", "2024-02-29T23:00:00.000Z"},
        {"2023-03-01T01:00:00+02:00", "2023-02-28T23:00:00.000Z"},
        {"2024-12-31T23:30:00.250-01:00", "2025-01-01T00:30:00.250Z"},
        {"1601-01-01T00:59:59.999+01:00", "1600-12-31T23:59:59.999Z"},
        {"30827-12-31T23:00:00-01:00", "30828-01-01T00:00:00.000Z"},
        {"2024-05-17T13:45:30+23:59", "2024-05-16T13:46:30.000Z"},
    };
    for (const auto &[given, utc] : good) {
        valdrin_time t{};
        ASSERT_TRUE(parse_utc(given, &t)) << given;
        EXPECT_EQ(format_utc(t), utc) << given;
    }
    valdrin_time t{};
    for (const char *bad : {"",
                            "2024-05-17T13:45:30.123",
                            "2024-05-17T13:45:30",
                            "2024-05-17 13:45:30.123Z",
                            "2024-05-17t13:45:30.123Z",
                            "2024-05-17T13:45:30.123z",
                            "2024-5-17T13:45:30.123Z",
                            "2024-05-17T13:45:30.1234Z",
                            "2024-05-17T13:45:30.Z",
                            "+024-05-17T13:45:30.123Z",
                            "2024-05-17T13:45:30.12aZ",
                            "2024-05-17T13:45:30.123Z ",
                            "2023-02-29T00:00:00.000Z",
                            "1900-02-29T00:00:00.000Z",
                            "2024-04-31T00:00:00.000Z",
                            "2024-00-10T00:00:00.000Z",
                            "2024-13-10T00:00:00.000Z",
                            "2024-05-00T00:00:00.000Z",
                            "2024-05-17T24:00:00.000Z",
                            "2024-05-17T23:60:00.000Z",
                            "2024-05-17T23:59:60.000Z",
                            "099999-01-01T00:00:00.000Z",
                            "99999-01-01T00:00:00.000Z",
                            "02024-05-17T13:45:30.123Z ",
                            "2024-05-17T13:45:30+02",
                            "2024-05-17T13:45:30+0200",
                            "2024-05-17T13:45:30+24:00",
                            "2024-05-17T13:45:30+02:60",
                            "2024-05-17T13:45:30+02:00Z",
                            "2024-05-17T13:45:30Z+02:00",
                            "2024-05-17T13:45:30 +02:00",
                            "2024-02-30T12:00:00+02:00",
                            "2024-05-17T13:45:30.123+2:00"})
        EXPECT_FALSE(parse_utc(bad, &t)) << bad;
}

TEST(UtcText, CalendarTimesOnly)
{
    EXPECT_TRUE(is_calendar_time({2024, 2, 29, 23, 59, 59, 999}));
    EXPECT_TRUE(is_calendar_time({30827, 12, 31, 0, 0, 0, 0}));
    for (const valdrin_time &t : {valdrin_time{2023, 2, 29, 0, 0, 0, 0}, valdrin_time{1900, 2, 29, 0, 0, 0, 0},
                                  valdrin_time{2024, 0, 1, 0, 0, 0, 0}, valdrin_time{2024, 13, 1, 0, 0, 0, 0},
                                  valdrin_time{2024, 257, 1, 0, 0, 0, 0}, valdrin_time{2024, 1, 0, 0, 0, 0, 0},
                                  valdrin_time{2024, 1, 257, 0, 0, 0, 0}, valdrin_time{2024, 4, 31, 0, 0, 0, 0},
                                  valdrin_time{65535, 1, 1, 0, 0, 0, 0}, valdrin_time{2024, 1, 1, 24, 0, 0, 0},
                                  valdrin_time{2024, 1, 1, 0, 60, 0, 0}, valdrin_time{2024, 1, 1, 0, 0, 60, 0},
                                  valdrin_time{2024, 1, 1, 0, 0, 0, 1000}})
        EXPECT_FALSE(is_calendar_time(t)) << format_utc(t);
}

TEST(UtcText, TheRangesAreInclusive)
{
    valdrin_time t{};
    ASSERT_TRUE(parse_utc("1601-01-01T00:00:00.000Z", &t));
    EXPECT_TRUE(in_calendar_range(t));
    ASSERT_TRUE(parse_utc("1600-12-31T23:59:59.999Z", &t));
    EXPECT_FALSE(in_calendar_range(t));
    ASSERT_TRUE(parse_utc("30827-12-31T23:59:59.999Z", &t));
    EXPECT_TRUE(in_calendar_range(t));
    ASSERT_TRUE(parse_utc("30828-01-01T00:00:00.000Z", &t));
    EXPECT_FALSE(in_calendar_range(t));
}

// Milliseconds since 1970 and the readings they are, by known dates:
// either side of the epoch, leap days of years divisible by 4 and by 400,
// the day after 28 February in 1900 (no leap year), the library's ends
// (the last one: 400-year cycles of 146097 days from 2028-01-01).
TEST(Clock, KnownInstants)
{
    const std::pair<long long, const char *> known[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {1715953530123LL, "2024-05-17T13:45:30.123Z"},
        {951782400000LL, "2000-02-29T00:00:00.000Z"},
        {1709164800000LL, "2024-02-29T00:00:00.000Z"},
        {-2203891200000LL, "1900-03-01T00:00:00.000Z"},
        {-11644473600000LL, "1601-01-01T00:00:00.000Z"},
        {910670515199999LL, "30827-12-31T23:59:59.999Z"},
    };
    for (const auto &[ms, utc] : known) {
        valdrin_time t{};
        ASSERT_TRUE(utc_from_ms(ms, &t)) << utc;
        EXPECT_EQ(format_utc(t), utc) << ms;
    }
    valdrin_time t{};
    EXPECT_FALSE(utc_from_ms(-62135596800001LL, &t)) << "the millisecond before year 1";
}

TEST(Clock, NowIsAReadingTheLibraryTakes)
{
    valdrin_time t{};
    ASSERT_TRUE(utc_now(&t));
    EXPECT_TRUE(is_calendar_time(t));
    EXPECT_TRUE(in_calendar_range(t));
    EXPECT_GE(t.year, 2024);
}
