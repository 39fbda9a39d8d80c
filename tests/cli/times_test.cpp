// The tool's reading arithmetic: the inversion behind 'valdrin inspect'
// against a brute-force search over every reading, the text form of a
// reading, and the clock's day count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "times.h"
#include "valdrin.h"

using namespace valdrin_cli;

// Found by argument lookup, so at the namespace of valdrin_time.
static auto key_of(const valdrin_time &t)
{
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}
inline bool operator==(const valdrin_time &a, const valdrin_time &b) { return key_of(a) == key_of(b); }
inline bool operator<(const valdrin_time &a, const valdrin_time &b) { return key_of(a) < key_of(b); }

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_days(int y, int m)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}


// The writer's rule, forwards.
valdrin_params params_of(const valdrin_time &t)
{
    const int k = t.millisecond < 256 ? t.millisecond + 256 : t.millisecond;
    return {k, ((t.year - 1900) * 12 + t.month) * 30 + t.day + 11 * k,
            (t.hour * 23 + t.minute) * 60 + t.second + 11 * k};
}

struct ymd { int y, m, d; };
struct hms { int h, m, s; };

// Every day of the writer range and every second of a day, by the values
// their part of the rule gives; built by stepping, not by inverting.
struct brute_force {
    std::map<int, std::vector<ymd>> dates;
    std::map<int, std::vector<hms>> clocks;
    brute_force()
    {
        for (int y = 1892; y <= 2147; ++y)
            for (int m = 1; m <= 12; ++m)
                for (int d = 1; d <= month_days(y, m); ++d) {
                    const valdrin_time t{static_cast<unsigned short>(y), static_cast<unsigned short>(m),
                                         static_cast<unsigned short>(d), 0, 0, 0, 0};
                    if (in_writer_range(t))
                        dates[((y - 1900) * 12 + m) * 30 + d].push_back({y, m, d});
                }
        for (int h = 0; h < 24; ++h)
            for (int m = 0; m < 60; ++m)
                for (int s = 0; s < 60; ++s)
                    clocks[(h * 23 + m) * 60 + s].push_back({h, m, s});
    }

    std::vector<valdrin_time> readings(const valdrin_params &p) const
    {
        std::vector<valdrin_time> out;
        const auto ds = dates.find(p.multiplier - 11 * p.key);
        const auto cs = clocks.find(p.addend - 11 * p.key);
        if (ds == dates.end() || cs == clocks.end())
            return out;
        for (int ms = 0; ms < 1000; ++ms) {
            if ((ms < 256 ? ms + 256 : ms) != p.key)
                continue;
            for (const ymd &d : ds->second)
                for (const hms &c : cs->second)
                    out.push_back({static_cast<unsigned short>(d.y), static_cast<unsigned short>(d.m),
                                   static_cast<unsigned short>(d.d), static_cast<unsigned short>(c.h),
                                   static_cast<unsigned short>(c.m), static_cast<unsigned short>(c.s),
                                   static_cast<unsigned short>(ms)});
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

const brute_force &oracle()
{
    static const brute_force b;
    return b;
}

std::vector<valdrin_time> inverted(const valdrin_params &p)
{
    valdrin_time out[kMaxReadings];
    const size_t n = readings_for(p, out);
    return {out, out + n};
}

std::string show(const std::vector<valdrin_time> &ts)
{
    std::string s;
    for (const auto &t : ts)
        s += format_utc(t) + " ";
    return s;
}

void expect_same(const valdrin_params &p)
{
    const auto want = oracle().readings(p);
    const auto got = inverted(p);
    ASSERT_EQ(show(got), show(want)) << "key " << p.key << " multiplier " << p.multiplier << " addend "
                                     << p.addend;
}

unsigned seed()
{
    static const unsigned s = [] {
        const char *env = std::getenv("VALDRIN_SEED");
        const unsigned v = env != nullptr ? static_cast<unsigned>(std::strtoul(env, nullptr, 10))
                                          : std::random_device{}();
        std::printf("seed %u (repeat with VALDRIN_SEED=%u)\n", v, v);
        return v;
    }();
    return s;
}

} // namespace

// Each part of the header over its whole range, the others held fixed: every
// key, every multiplier a header carries, every addend.
TEST(Readings, EveryKeyMatchesTheSearch)
{
    for (int k = 256; k <= 999; ++k)
        expect_same({k, 48000 + 11 * k, 24000 + 11 * k});
}

TEST(Readings, EveryMultiplierMatchesTheSearch)
{
    for (int k : {256, 511, 512, 999})
        for (int m = 0; m <= 99999; ++m)
            expect_same({k, m, 24000 + 11 * k});
}

TEST(Readings, EveryAddendMatchesTheSearch)
{
    for (int k : {256, 700, 999})
        for (int a = 2816; a <= 46328; ++a)
            expect_same({k, 48000 + 11 * k, a});
}

TEST(Readings, OutsideTheHeaderRangesNoneFit)
{
    EXPECT_TRUE(inverted({255, 48000, 24000}).empty());
    EXPECT_TRUE(inverted({1000, 48000, 24000}).empty());
    EXPECT_TRUE(inverted({999, 50000, 2816}).empty()); // addend below 11 x key
    EXPECT_TRUE(inverted({256, -1, 24000}).empty());
}

TEST(Readings, TheSpecimenReadings)
{
    // 17 May 2024: 13:45:30.123, 00:00:00.000 and 23:59:59.999.
    EXPECT_EQ(show(inverted({379, 48976, 24839})),
              "2024-05-17T13:45:30.123Z 2024-05-17T13:45:30.379Z 2024-05-17T14:22:30.123Z "
              "2024-05-17T14:22:30.379Z ");
    EXPECT_EQ(show(inverted({256, 47623, 2816})), "2024-05-17T00:00:00.000Z 2024-05-17T00:00:00.256Z ");
    EXPECT_EQ(show(inverted({999, 55796, 46328})), "2024-05-17T23:59:59.999Z ");
    // The first and last days of the range, and the end of a year.
    EXPECT_EQ(show(inverted({256, 0, 2816})), "1892-02-04T00:00:00.000Z 1892-02-04T00:00:00.256Z ");
    EXPECT_EQ(show(inverted({999, 99997, 46328})), "2147-02-28T23:59:59.999Z ");
    EXPECT_EQ(show(inverted({999, 56020, 46328})), "2024-12-31T23:59:59.999Z 2025-01-01T23:59:59.999Z ");
}

// The library's own header, read back, gives the writer's rule; and the
// readings listed for it hold the reading it was made at, each giving the
// same header.
TEST(Readings, LibraryHeadersAtRandomReadings)
{
    std::mt19937 rng(seed());
    int made = 0;
    for (int i = 0; i < 3000; ++i) {
        valdrin_time t;
        do {
            t = {static_cast<unsigned short>(1892 + rng() % 256), static_cast<unsigned short>(1 + rng() % 12),
                 static_cast<unsigned short>(1 + rng() % 31),     static_cast<unsigned short>(rng() % 24),
                 static_cast<unsigned short>(rng() % 60),         static_cast<unsigned short>(rng() % 60),
                 static_cast<unsigned short>(rng() % 1000)};
        } while (!is_calendar_time(t) || !in_writer_range(t));
        char code[VALDRIN_CODE_MAX + 1];
        if (valdrin_encrypt_at("", &t, code, sizeof code) < 0)
            continue; // a header byte this reading cannot carry
        ++made;
        valdrin_params p;
        ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
        const valdrin_params want = params_of(t);
        ASSERT_EQ(std::tie(p.key, p.multiplier, p.addend), std::tie(want.key, want.multiplier, want.addend))
            << format_utc(t);
        const auto listed = inverted(p);
        EXPECT_NE(std::find(listed.begin(), listed.end(), t), listed.end()) << format_utc(t);
        for (const auto &r : listed) {
            char again[VALDRIN_CODE_MAX + 1];
            ASSERT_EQ(valdrin_encrypt_at("", &r, again, sizeof again), 39) << format_utc(r);
            EXPECT_STREQ(again, code) << format_utc(t) << " and " << format_utc(r);
        }
    }
    EXPECT_GT(made, 2000);
}

TEST(UtcText, RoundTripsEveryField)
{
    std::mt19937 rng(seed());
    for (int i = 0; i < 10000; ++i) {
        const valdrin_time t{static_cast<unsigned short>(rng() % 10000), static_cast<unsigned short>(1 + rng() % 12),
                             static_cast<unsigned short>(1 + rng() % 28), static_cast<unsigned short>(rng() % 24),
                             static_cast<unsigned short>(rng() % 60),     static_cast<unsigned short>(rng() % 60),
                             static_cast<unsigned short>(rng() % 1000)};
        valdrin_time back{};
        ASSERT_TRUE(parse_utc(format_utc(t), &back)) << format_utc(t);
        EXPECT_EQ(back, t) << format_utc(t);
    }
}

TEST(UtcText, AcceptsExactlyTheOneForm)
{
    valdrin_time t{};
    EXPECT_TRUE(parse_utc("2024-02-29T23:59:59.999Z", &t));
    EXPECT_TRUE(parse_utc("2000-02-29T00:00:00.000Z", &t));
    ASSERT_TRUE(parse_utc("30827-12-31T23:59:59.999Z", &t));
    EXPECT_EQ(format_utc(t), "30827-12-31T23:59:59.999Z");
    for (const char *bad : {"", "2024-05-17T13:45:30.123", "2024-05-17T13:45:30Z", "2024-05-17 13:45:30.123Z",
                            "2024-05-17t13:45:30.123Z", "2024-05-17T13:45:30.123z", "2024-5-17T13:45:30.123Z",
                            "2024-05-17T13:45:30.1234Z", "+024-05-17T13:45:30.123Z", "2024-05-17T13:45:30.12aZ",
                            "2024-05-17T13:45:30.123Z ", "2023-02-29T00:00:00.000Z", "1900-02-29T00:00:00.000Z",
                            "2024-04-31T00:00:00.000Z", "2024-00-10T00:00:00.000Z", "2024-13-10T00:00:00.000Z",
                            "2024-05-00T00:00:00.000Z", "2024-05-17T24:00:00.000Z", "2024-05-17T23:60:00.000Z",
                            "2024-05-17T23:59:60.000Z", "099999-01-01T00:00:00.000Z", "99999-01-01T00:00:00.000Z",
                            "02024-05-17T13:45:30.123Z "})
        EXPECT_FALSE(parse_utc(bad, &t)) << bad;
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
    ASSERT_TRUE(parse_utc("1892-02-04T00:00:00.000Z", &t));
    EXPECT_TRUE(in_writer_range(t));
    ASSERT_TRUE(parse_utc("1892-02-03T23:59:59.999Z", &t));
    EXPECT_FALSE(in_writer_range(t));
    ASSERT_TRUE(parse_utc("2147-02-28T23:59:59.999Z", &t));
    EXPECT_TRUE(in_writer_range(t));
    ASSERT_TRUE(parse_utc("2147-03-01T00:00:00.000Z", &t));
    EXPECT_FALSE(in_writer_range(t));
}

// Every day from 1800 to 2300, by stepping a calendar one day at a time.
TEST(Clock, DayCountMatchesAStepCalendar)
{
    int y = 1800, m = 1, d = 1;
    const long long first = -5364662400LL; // 1800-01-01 in days x 86400 s
    for (long long day = 0; y < 2300; ++day) {
        const long long ms = (first + day * 86400) * 1000 + 86399999; // the day's last millisecond
        valdrin_time t{};
        ASSERT_TRUE(utc_from_ms(ms, &t));
        ASSERT_EQ(format_utc(t), format_utc({static_cast<unsigned short>(y), static_cast<unsigned short>(m),
                                             static_cast<unsigned short>(d), 23, 59, 59, 999}));
        if (++d > month_days(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
}

TEST(Clock, KnownInstants)
{
    valdrin_time t{};
    ASSERT_TRUE(utc_from_ms(0, &t));
    EXPECT_EQ(format_utc(t), "1970-01-01T00:00:00.000Z");
    ASSERT_TRUE(utc_from_ms(-1, &t));
    EXPECT_EQ(format_utc(t), "1969-12-31T23:59:59.999Z");
    ASSERT_TRUE(utc_from_ms(1715953530123LL, &t));
    EXPECT_EQ(format_utc(t), "2024-05-17T13:45:30.123Z");
    ASSERT_TRUE(utc_from_ms(951782400000LL, &t));
    EXPECT_EQ(format_utc(t), "2000-02-29T00:00:00.000Z");
}
