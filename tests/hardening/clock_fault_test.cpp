// SPDX-License-Identifier: MIT
// The writer under scripted clocks: clocks that stand still, jump back,
// cross midnight and the ends of months and years, and read every year from
// 1601 to 30827. For each, encrypt_code must end with a code string that the
// legacy reader turns back into its input and the checked reader accepts,
// built from the first reading that carries the text.
//
// A scripted clock fails once its script is spent, so a writer that would
// loop for ever shows up as a failed test, not a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "code.h"
#include "encrypt.h"
#include "reading_support.h"
#include "support.h"

using namespace valdrin;
using namespace std::chrono;
using valdrin_test::describe;
using valdrin_test::guarded;

namespace {

using ms_time = sys_time<milliseconds>;

ms_time at(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return sys_days{year_month_day{year{y}, month{mo}, day{d}}} + hours{h} + minutes{mi} + seconds{s} +
           milliseconds{ms};
}

utc_reading reading_of(ms_time t)
{
    const auto date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> hms{t - date};
    return {static_cast<uint16_t>(static_cast<int>(ymd.year())),
            static_cast<uint16_t>(static_cast<unsigned>(ymd.month())),
            static_cast<uint16_t>(static_cast<unsigned>(ymd.day())),
            static_cast<uint16_t>(hms.hours().count()),
            static_cast<uint16_t>(hms.minutes().count()),
            static_cast<uint16_t>(hms.seconds().count()),
            static_cast<uint16_t>(hms.subseconds().count())};
}

// A list of readings, built from pieces and computed as the clock reads them.
class script {
public:
    // The same reading, reads times over.
    script &stand(ms_time t, int reads) { return add(t, reads, milliseconds{0}); }
    // reads readings from t on, step apart.
    script &tick(ms_time t, int reads, milliseconds step = milliseconds{1}) { return add(t, reads, step); }

    size_t size() const { return size_; }
    utc_reading operator[](size_t i) const
    {
        for (const segment &s : segments_) {
            if (i < s.reads)
                return reading_of(s.start + s.step * static_cast<int64_t>(i));
            i -= s.reads;
        }
        return {};
    }

private:
    struct segment {
        ms_time start;
        size_t reads;
        milliseconds step;
    };
    script &add(ms_time t, int reads, milliseconds step)
    {
        segments_.push_back({t, static_cast<size_t>(reads), step});
        size_ += static_cast<size_t>(reads);
        return *this;
    }
    std::vector<segment> segments_;
    size_t size_ = 0;
};

// How the monotonic clock of a script behaves: it counts ms_per_read a read,
// it fails, or it runs back a millisecond a read.
enum class monotonic_kind { counts, fails, runs_back };

struct scripted_clock {
    const script *readings;
    int64_t ms_per_read = 0; // how far the monotonic clock moves on between readings; 0: it stands still
    monotonic_kind kind = monotonic_kind::counts;
    size_t next = 0;
    static bool read(void *context, utc_reading *now)
    {
        auto *c = static_cast<scripted_clock *>(context);
        if (c->next == c->readings->size())
            return false;
        *now = (*c->readings)[c->next++];
        return true;
    }
    static int64_t monotonic(void *context)
    {
        const auto *c = static_cast<const scripted_clock *>(context);
        switch (c->kind) {
        case monotonic_kind::fails: return -1;
        case monotonic_kind::runs_back: return 1000000 - static_cast<int64_t>(c->next);
        case monotonic_kind::counts: break;
        }
        return static_cast<int64_t>(c->next) * c->ms_per_read;
    }
    clock_source source() { return {read, monotonic, this}; }
};

struct outcome {
    ptrdiff_t length;
    std::string code;
    size_t reads; // readings taken; the last is the one that passed
};

// With ms_per_read 0 the machine is so fast that the writer never runs out
// of patience: it passes at a reading of the script.
outcome write_with(const std::string &text, const script &s, int64_t ms_per_read = 0,
                   monotonic_kind kind = monotonic_kind::counts)
{
    scripted_clock clock{&s, ms_per_read, kind};
    char out[kMaxCode + 1];
    const ptrdiff_t n = encrypt_code(text, out, clock.source());
    return {n, n < 0 ? std::string() : std::string(out, static_cast<size_t>(n)), clock.next};
}

// What every writer's code must satisfy, for a writer that took `reads`
// readings of the script.
void expect_sound(const std::string &text, const script &s, const outcome &o)
{
    ASSERT_EQ(o.length, static_cast<ptrdiff_t>(kHeaderDigits + 3 * text.size()))
        << "the writer gave up after " << o.reads << " of " << s.size() << " readings";
    char back[kMaxText + 1];
    ASSERT_EQ(read_code(o.code, back), text.size());
    EXPECT_EQ(std::string(back, text.size()), text);

    cipher_params header{};
    ASSERT_EQ(check_code(o.code, back, &header), static_cast<ptrdiff_t>(text.size()));
    const utc_reading passed = s[o.reads - 1];
    EXPECT_EQ(header, code_params(passed)) << "passed at " << describe(passed);

    // No earlier reading carried the text.
    char candidate[kMaxCode + 1];
    for (size_t i = 0; i + 1 < o.reads; ++i)
        ASSERT_LT(attempt_code(text, code_params(s[i]), candidate), 0)
            << "reading " << i << " (" << describe(s[i]) << ") carried the text, yet the writer went on";
}

// Keystream byte of a body's first position: bits 8 to 15 of the code key,
// 1 for milliseconds 0 to 511, 2 for 512 to 767, 3 for 768 to 999. A text
// starting with that byte is never carried in that band.
const std::string kDevice = "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00";
const std::string kLostBelow512 = "\x01" + kDevice;
const std::string kLostFrom768 = "\x03" + kDevice;

struct fault_case {
    const char *name;
    std::string text;
    script readings;
    // The date the passing reading must fall on: year, month, day.
    int year;
    unsigned month, day;
};

std::vector<fault_case> fault_cases()
{
    std::vector<fault_case> cases;
    cases.push_back(
        {"stands_still", kLostBelow512,
         script{}.stand(at(2024, 5, 17, 13, 45, 30, 123), 5000).tick(at(2024, 5, 17, 13, 45, 30, 124), 2000), 2024, 5,
         17});
    cases.push_back({"stands_still_at_each_step", kLostBelow512,
                     [] {
                         script s;
                         for (int ms = 0; ms < 1000; ms += 10)
                             s.stand(at(2024, 5, 17, 8, 0, 0, ms), 50);
                         return s;
                     }(),
                     2024, 5, 17});
    cases.push_back({"jumps_backwards", kLostBelow512,
                     script{}
                         .tick(at(2024, 5, 17, 13, 45, 30, 0), 300)
                         .tick(at(2024, 5, 17, 13, 45, 29, 0), 300)
                         .tick(at(2024, 5, 17, 12, 0, 0, 0), 300)
                         .tick(at(2024, 5, 16, 13, 45, 30, 0), 300)
                         .tick(at(2023, 5, 17, 13, 45, 30, 0), 300)
                         .tick(at(1999, 12, 31, 23, 59, 59, 0), 300)
                         .tick(at(1601, 1, 1, 0, 0, 0, 0), 300)
                         .tick(at(2000, 1, 1, 0, 0, 0, 400), 2000),
                     2000, 1, 1});
    cases.push_back({"jumps_back_and_forth", kLostBelow512,
                     [] {
                         script s;
                         for (int i = 0; i < 200; ++i)
                             s.stand(at(i % 2 == 0 ? 2030 : 1990, 1 + static_cast<unsigned>(i % 12), 1, 6, 0, 0, i), 3);
                         s.tick(at(2024, 5, 17, 6, 0, 0, 600), 2000);
                         return s;
                     }(),
                     2024, 5, 17});
    cases.push_back(
        {"crosses_midnight", kLostFrom768, script{}.tick(at(2024, 5, 17, 23, 59, 59, 990), 2000), 2024, 5, 18});
    struct boundary {
        int y;
        unsigned m, d;
        int next_y;
        unsigned next_m, next_d;
    };
    const boundary ends[] = {
        {2023, 1, 31, 2023, 2, 1},    {2023, 2, 28, 2023, 3, 1},  {2024, 2, 28, 2024, 2, 29},
        {2024, 2, 29, 2024, 3, 1},    {2100, 2, 28, 2100, 3, 1},  {2000, 2, 29, 2000, 3, 1},
        {2023, 4, 30, 2023, 5, 1},    {2023, 6, 30, 2023, 7, 1},  {2023, 9, 30, 2023, 10, 1},
        {2023, 11, 30, 2023, 12, 1},  {2023, 12, 31, 2024, 1, 1}, {1999, 12, 31, 2000, 1, 1},
        {1891, 12, 31, 1892, 1, 1},   {2146, 12, 31, 2147, 1, 1}, {2147, 2, 28, 2147, 3, 1},
        {2169, 11, 13, 2169, 11, 14}, {1601, 12, 31, 1602, 1, 1}, {30826, 12, 31, 30827, 1, 1},
    };
    for (const boundary &b : ends) {
        cases.push_back({"end_of_month", kLostFrom768, script{}.tick(at(b.y, b.m, b.d, 23, 59, 59, 990), 2000),
                         b.next_y, b.next_m, b.next_d});
    }
    return cases;
}

void PrintTo(const fault_case &c, std::ostream *os) { *os << c.name << ", " << c.readings.size() << " readings"; }

class ClockFault : public ::testing::TestWithParam<fault_case> { };

TEST_P(ClockFault, EndsWithACodeThatReadsBack)
{
    const fault_case &c = GetParam();
    const outcome o = write_with(c.text, c.readings);
    expect_sound(c.text, c.readings, o);
    if (o.length < 0)
        return;
    const utc_reading passed = c.readings[o.reads - 1];
    EXPECT_EQ(passed.year, c.year) << describe(passed);
    EXPECT_EQ(passed.month, c.month) << describe(passed);
    EXPECT_EQ(passed.day, c.day) << describe(passed);
}

std::string case_name(const ::testing::TestParamInfo<fault_case> &info)
{
    const fault_case &c = info.param;
    return std::string(c.name) + "_" + std::to_string(info.index) + "_" + std::to_string(c.year) + "_" +
           std::to_string(c.month) + "_" + std::to_string(c.day);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ClockFault, ::testing::ValuesIn(fault_cases()), case_name);

// Every year the platform clock can report, each with its own text (0 to 73
// bytes of 1..255) and time of day, the clock ticking a millisecond a read.
// Outside 4 February 1892 to 28 February 2147 the multiplier does not fit
// its five digits and is carried modulo 65536; the codes still read back.
TEST(ClockYears, EveryYearFrom1601To30827)
{
    VALDRIN_SEEDED_RNG(rng);
    std::uniform_int_distribution<int> byte(1, 255), length(0, static_cast<int>(kMaxText));
    std::uniform_int_distribution<int> pick_month(1, 12), pick_day(1, 28), pick_hour(0, 23), pick_sixty(0, 59),
        pick_ms(0, 999);
    for (int y = 1601; y <= 30827; ++y) {
        std::string text(static_cast<size_t>(length(rng)), '\0');
        for (char &c : text)
            c = static_cast<char>(byte(rng));
        const unsigned mo = static_cast<unsigned>(pick_month(rng)), d = static_cast<unsigned>(pick_day(rng));
        const int h = pick_hour(rng), mi = pick_sixty(rng), sec = pick_sixty(rng), ms = pick_ms(rng);
        const script sc = script{}.tick(at(y, mo, d, h, mi, sec, ms), 3000);
        const outcome o = write_with(text, sc);
        SCOPED_TRACE("year " + std::to_string(y) + ", from " + describe(sc[0]));
        expect_sound(text, sc, o);
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
}

// A clock that gives no reading, at once or after readings that carry
// nothing: the writer reports it and writes nothing.
TEST(ClockFails, WriterStopsAndWritesNothing)
{
    const script none;
    const script then_none = script{}.tick(at(2024, 5, 17, 13, 45, 30, 0), 400);
    for (const script *s : {&none, &then_none}) {
        scripted_clock clock{s};
        guarded out(kMaxCode + 1);
        EXPECT_EQ(encrypt_code(kLostBelow512, out.data(), clock.source()),
                  static_cast<ptrdiff_t>(encrypt_error::clock));
        EXPECT_EQ(clock.next, s->size());
        EXPECT_TRUE(out.untouched_from(0));
    }
}

// Clocks that never bring a reading that carries the text: one that stands
// still, one cut to whole seconds, and one that runs back, again and again,
// over the milliseconds that lose a first byte of 1. Every read takes a
// millisecond of monotonic time, so after 100 ms the writer goes on from its
// last reading by itself and ends with the code of the first reading at or
// after it that carries the text.
struct stuck_case {
    const char *name;
    script readings;
};

std::vector<stuck_case> stuck_cases()
{
    const ms_time t = at(2024, 5, 17, 13, 45, 30);
    std::vector<stuck_case> cases;
    cases.push_back({"stands_still", script{}.stand(t + milliseconds{100}, 100000)});
    script seconds;
    for (int i = 0; i < 1000; ++i)
        seconds.stand(t + std::chrono::seconds{i}, 100);
    cases.push_back({"whole_seconds", seconds});
    script back;
    for (int i = 0; i < 1000; ++i)
        back.tick(t + milliseconds{511}, 256, milliseconds{-1});
    cases.push_back({"runs_back", back});
    return cases;
}

class ClockStuck : public ::testing::TestWithParam<stuck_case> { };

TEST_P(ClockStuck, WriterGoesOnFromItsLastReading)
{
    const script &s = GetParam().readings;
    for (const std::string &text : {std::string("\x01"
                                                "abc"),
                                    kLostBelow512}) {
        const outcome o = write_with(text, s, 1);
        ASSERT_EQ(o.length, static_cast<ptrdiff_t>(kHeaderDigits + 3 * text.size()));
        EXPECT_LE(o.reads, static_cast<size_t>(kPatienceMs) + 2) << "the writer waited past its patience";
        const utc_reading last = s[o.reads - 1];
        char expected[kMaxCode + 1];
        utc_reading used{};
        ASSERT_EQ(encrypt_from(text, last, &used, expected), o.length);
        EXPECT_EQ(o.code, expected) << "from " << describe(last) << ", expected the code of " << describe(used);
        EXPECT_GE(used.millisecond, 512) << describe(used);
        char back[kMaxText + 1];
        ASSERT_EQ(read_code(o.code, back), text.size());
        EXPECT_EQ(std::string(back, text.size()), text);
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockStuck, ::testing::ValuesIn(stuck_cases()),
                         [](const ::testing::TestParamInfo<stuck_case> &p) { return p.param.name; });

// The same clocks beside a monotonic clock that stands still, fails or runs
// back. One that fails or runs back spends the writer's patience at once;
// while one stands still, the writer stops waiting after kStillReads reads
// or kStillAttempts failed attempts. Either way it goes on
// from its last reading as encrypt_from does.
struct stuck_monotonic_case {
    const char *name;
    script readings;
    monotonic_kind kind;
    size_t most_reads; // the reads the writer may take at most
};

std::vector<stuck_monotonic_case> stuck_monotonic_cases()
{
    const ms_time t = at(2024, 5, 17, 13, 45, 30);
    // Standing still, or in whole seconds, the clock brings an attempt
    // seldom; running back, at every read.
    const script standing = script{}.stand(t + milliseconds{100}, static_cast<int>(kStillReads) + 10);
    script seconds;
    for (uint32_t i = 0; i < kStillReads / 1000 + 2; ++i)
        seconds.stand(t + std::chrono::seconds{i}, 1000);
    script back;
    for (uint32_t i = 0; i < kStillAttempts / 256 + 2; ++i)
        back.tick(t + milliseconds{511}, 256, milliseconds{-1});
    struct stuck_utc {
        const char *name;
        const script *readings;
        size_t most_reads;
    };
    const stuck_utc clocks[] = {{"utc_stands", &standing, kStillReads + 1},
                                {"utc_whole_seconds", &seconds, kStillReads + 1},
                                {"utc_runs_back", &back, kStillAttempts + 1}};
    std::vector<stuck_monotonic_case> cases;
    for (const stuck_utc &c : clocks) {
        cases.push_back({c.name, *c.readings, monotonic_kind::counts, c.most_reads});
        cases.push_back({c.name, *c.readings, monotonic_kind::fails, 1});
        cases.push_back({c.name, *c.readings, monotonic_kind::runs_back, 2});
    }
    return cases;
}

void PrintTo(const stuck_monotonic_case &c, std::ostream *os) { *os << c.name; }

class ClockStuckMonotonic : public ::testing::TestWithParam<stuck_monotonic_case> { };

TEST_P(ClockStuckMonotonic, WriterGoesOnFromItsLastReading)
{
    const stuck_monotonic_case &c = GetParam();
    const std::string text =
        "\x01"
        "abc";
    const outcome o = write_with(text, c.readings, 0, c.kind);
    ASSERT_EQ(o.length, static_cast<ptrdiff_t>(kHeaderDigits + 3 * text.size()));
    EXPECT_LE(o.reads, c.most_reads) << "the writer waited past its patience";
    const utc_reading last = c.readings[o.reads - 1];
    char expected[kMaxCode + 1];
    ASSERT_EQ(encrypt_from(text, last, nullptr, expected), o.length);
    EXPECT_EQ(o.code, expected) << "from " << describe(last);
}

std::string monotonic_case_name(const ::testing::TestParamInfo<stuck_monotonic_case> &info)
{
    const char *const kinds[] = {"monotonic_stands", "monotonic_fails", "monotonic_runs_back"};
    return std::string(info.param.name) + "_" + kinds[static_cast<int>(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(Clocks, ClockStuckMonotonic, ::testing::ValuesIn(stuck_monotonic_cases()),
                         monotonic_case_name);

// The search from a reading: the first reading at or after it, millisecond by
// millisecond, that carries the text; the same code as one attempt there.
TEST(EncryptFrom, FirstCarryingReading)
{
    const std::string texts[] = {"",
                                 "abc",
                                 "\x01"
                                 "abc",
                                 "\x02"
                                 "abc",
                                 "\x03"
                                 "abc",
                                 kDevice,
                                 kLostFrom768};
    const ms_time starts[] = {
        at(2024, 5, 17, 13, 45, 30, 0),  at(2024, 5, 17, 23, 59, 59, 990), at(1601, 1, 1),
        at(1892, 2, 3, 23, 59, 59, 999), at(2150, 6, 1, 12, 0, 0, 300),    at(30827, 12, 31, 23, 59, 0, 0)};
    for (const std::string &text : texts)
        for (const ms_time start : starts) {
            const utc_reading from = reading_of(start);
            char out[kMaxCode + 1];
            utc_reading used{};
            const ptrdiff_t n = encrypt_from(text, from, &used, out);
            ASSERT_EQ(n, static_cast<ptrdiff_t>(kHeaderDigits + 3 * text.size())) << describe(from);
            char candidate[kMaxCode + 1];
            ms_time t = start;
            while (reading_of(t) != used) {
                ASSERT_LT(attempt_code(text, code_params(reading_of(t)), candidate), 0)
                    << describe(reading_of(t)) << " carries the text, yet the search went on";
                t += milliseconds{1};
            }
            ASSERT_EQ(attempt_code(text, code_params(used), candidate), n);
            EXPECT_STREQ(out, candidate);
        }
}

// The search ends with the calendar: from its last millisecond, a text not
// carried there is not carried at all, and nothing is written.
TEST(EncryptFrom, EndsWithTheCalendar)
{
    const utc_reading last = kLastReading; // key 999: a first byte of 3 is lost
    guarded out(kMaxCode + 1);
    utc_reading used = kFirstReading;
    EXPECT_EQ(encrypt_from(kLostFrom768, last, &used, out.data()), static_cast<ptrdiff_t>(encrypt_error::not_carried));
    EXPECT_EQ(used, kFirstReading);
    EXPECT_TRUE(out.untouched_from(0));
}

} // namespace
