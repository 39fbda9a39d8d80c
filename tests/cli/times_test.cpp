// SPDX-License-Identifier: MIT
// The tool's readings as text: the ISO 8601 forms --at takes and the form
// it writes, as the tool sorts what the library makes of them, and the
// system clock's reading. The calendar and the texts' rules are the
// library's, tested there (tests/time_text_test.cpp), as is which readings
// give a header (valdrin_readings).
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
    // Seven fields decide equality, from year down to millisecond, so two readings one millisecond
    // apart compare unequal.
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}
inline bool operator==(const valdrin_time &a, const valdrin_time &b) { return key_of(a) == key_of(b); }

TEST(UtcText, RoundTripsEveryField)
{
    // The seeded generator drives every field below.
    VALDRIN_SEEDED_RNG(rng);
    for (int i = 0; i < 10000; ++i) {
        // Days stop at 28 so that each year and month drawn forms a real date; a 30 February would
        // be refused as no time at all. Years start at 1, well before 1601, so many of these times
        // fall outside the range of readings yet must still survive the trip through text.
        const valdrin_time t{static_cast<unsigned short>(1 + rng() % 9999), static_cast<unsigned short>(1 + rng() % 12),
                             static_cast<unsigned short>(1 + rng() % 28),   static_cast<unsigned short>(rng() % 24),
                             static_cast<unsigned short>(rng() % 60),       static_cast<unsigned short>(rng() % 60),
                             static_cast<unsigned short>(rng() % 1000)};
        // Zeroed first, so a parse that stored nothing would leave month 0, which cannot equal the
        // drawn month of 1 to 12.
        valdrin_time back{};
        // Either other verdict will do: a year of 1600 or less gives utc_text::outside, a later
        // one utc_text::reading.
        ASSERT_NE(parse_utc(format_utc(t), &back), utc_text::no_time) << format_utc(t);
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
    // Only no_time counts as failure, since two rows land just past the range once their offset is
    // applied: 1600-12-31T23:59:59.999Z and 30828-01-01T00:00:00.000Z. A positive offset is
    // subtracted: 13:45:30 at +23:59 becomes 13:46:30 the day before.
    for (const auto &[given, utc] : good) {
        valdrin_time t{};
        ASSERT_NE(parse_utc(given, &t), utc_text::no_time) << given;
        // Comparing texts also pins the written form: UTC with a Z and three digits of
        // milliseconds, so .1 comes back as .100 and .012 stays .012.
        EXPECT_EQ(format_utc(t), utc) << given;
    }
    // Shared by all the refused texts, as only the verdict is checked for them.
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
        EXPECT_EQ(parse_utc(bad, &t), utc_text::no_time) << bad;
    // The view's 21 characters take in the NUL after the Z. Passed as a plain C string, the text
    // would end at 20 characters and be a valid time, so the explicit length is what makes this
    // case.
    EXPECT_EQ(parse_utc(std::string_view("2024-05-17T13:45:30Z\0", 21), &t), utc_text::no_time);
}

TEST(UtcText, TheRangesAreInclusive)
{
    // One variable serves every call, so each format_utc check must directly follow the parse
    // whose result it reads.
    valdrin_time t{};
    EXPECT_EQ(parse_utc("1601-01-01T00:00:00.000Z", &t), utc_text::reading);
    // One millisecond before the first reading; the time is still stored, as the next line shows.
    EXPECT_EQ(parse_utc("1600-12-31T23:59:59.999Z", &t), utc_text::outside);
    EXPECT_EQ(format_utc(t), "1600-12-31T23:59:59.999Z");
    EXPECT_EQ(parse_utc("30827-12-31T23:59:59.999Z", &t), utc_text::reading);
    EXPECT_EQ(parse_utc("30828-01-01T00:00:00.000Z", &t), utc_text::outside);
    EXPECT_EQ(format_utc(t), "30828-01-01T00:00:00.000Z");
    // Past the years 1 to 32767 the library gives no UTC time to name.
    EXPECT_EQ(parse_utc("99999-01-01T00:00:00.000Z", &t), utc_text::outside);
    // The previous successful parse left month 1 here, so a 0 proves that this call overwrote it.
    EXPECT_EQ(t.month, 0);
    // A time with month 0 is written as the empty text, not as a malformed date.
    EXPECT_EQ(format_utc(t), "");
}

TEST(Clock, NowIsAReadingTheLibraryTakes)
{
    valdrin_time t{};
    // Stops the test on failure, since the checks below need a filled-in time.
    ASSERT_TRUE(utc_now(&t));
    valdrin_time back{};
    // Stricter than the round trip above: the present must lie within the range, so outside fails
    // too.
    EXPECT_EQ(parse_utc(format_utc(t), &back), utc_text::reading) << format_utc(t);
    EXPECT_EQ(back, t);
    // A clock stuck at 1970 would pass the checks above; this lower bound catches it.
    EXPECT_GE(t.year, 2024);
}
