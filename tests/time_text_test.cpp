// SPDX-License-Identifier: MIT
// Readings as ISO 8601 texts through the exported interface: the forms
// valdrin_time_from_text reads and the faults it names, the form
// valdrin_time_to_text writes, and the two as a round trip over readings
// of every century.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support.h"
#include "valdrin.h"

using valdrin_test::guarded;

namespace {

// Turns a failed conversion into a visible value: a negative n is an error code, so its message
// comes back in angle brackets and cannot equal an expected time text. On success n is the length
// without the terminator, and the string is built from that count, so a wrong count shows up in
// the comparison as well.
std::string text_of(const valdrin_time &t)
{
    char out[VALDRIN_TIME_TEXT_SIZE];
    const int n = valdrin_time_to_text(&t, out, sizeof out);
    return n < 0 ? "<" + std::string(valdrin_strerror(n)) + ">" : std::string(out, static_cast<size_t>(n));
}

// Compares the raw bytes of the two structs, which covers all seven fields at once. That is a
// valid equality test only while valdrin_time has no padding; with padding, two equal times could
// compare as different.
bool same(const valdrin_time &a, const valdrin_time &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The reading ms milliseconds after 1970, worked out here with <chrono>
// apart from the library.
valdrin_time reading_at(int64_t ms)
{
    using namespace std::chrono;
    // ms may be negative, since readings begin in 1601. The steps below therefore split it with
    // floor, which rounds toward the past: ms = -1 gives the day 1969-12-31 and 86399999 ms left
    // over, so 23:59:59.999. Truncating toward zero would give 1970-01-01 and a negative time of
    // day.
    const sys_time<milliseconds> t{milliseconds{ms}};
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{t - day};
    // The braces of the return statement refuse narrowing conversions, so each calendar part is
    // cast explicitly to the field type.
    const auto u16 = [](long long v) { return static_cast<unsigned short>(v); };
    return {u16(static_cast<int>(ymd.year())),
            u16(static_cast<unsigned>(ymd.month())),
            u16(static_cast<unsigned>(ymd.day())),
            u16(hms.hours().count()),
            u16(hms.minutes().count()),
            u16(hms.seconds().count()),
            u16(hms.subseconds().count())};
}

// Both bounds are themselves readings, so the number of readings is kLastMs - kFirstMs + 1. The
// first one falls on a whole second, the last one is a millisecond short of midnight.
constexpr int64_t kFirstMs = -11644473600000LL; // 1601-01-01T00:00:00.000Z
constexpr int64_t kLastMs = 910670515199999LL;  // 30827-12-31T23:59:59.999Z

TEST(TimeText, ReadsTheFormsItTakes)
{
    // What is given, and the UTC reading it names.
    const struct {
        // UTC is the local time minus the signed offset: 08:15:30.5 at -05:30 is 13:45:30.500, and
        // 13:45:30 at +23:59 falls on the day before at 13:46:30. Fraction digits count from the
        // left, so .1 is 100 ms while .012 is 12 ms.
        const char *given, *utc;
    } good[] = {
        {"1601-01-01T00:00:00Z", "1601-01-01T00:00:00.000Z"},
        {"30827-12-31T23:59:59.999Z", "30827-12-31T23:59:59.999Z"},
        {"2024-05-17T13:45:30Z", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T13:45:30.1Z", "2024-05-17T13:45:30.100Z"},
        {"2024-05-17T13:45:30.12Z", "2024-05-17T13:45:30.120Z"},
        {"2024-05-17T13:45:30.012Z", "2024-05-17T13:45:30.012Z"},
        {"2024-05-17T13:45:30+00:00", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T13:45:30-00:00", "2024-05-17T13:45:30.000Z"},
        {"2024-05-17T08:15:30.5-05:30", "2024-05-17T13:45:30.500Z"},
        {"2024-05-17T13:45:30+23:59", "2024-05-16T13:46:30.000Z"},
        {"2024-05-17T13:45:30-23:59", "2024-05-18T13:44:30.000Z"},
        {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
        {"10000-01-01T00:00:00.000Z", "10000-01-01T00:00:00.000Z"},
        // Offsets across a day, a month, a leap day, a year.
        {"2024-05-17T01:00:00+02:00", "2024-05-16T23:00:00.000Z"},
        {"2024-05-01T00:30:00+01:00", "2024-04-30T23:30:00.000Z"},
        {"2024-04-30T23:30:00-01:00", "2024-05-01T00:30:00.000Z"},
        {"2024-03-01T01:00:00+02:00", "2024-02-29T23:00:00.000Z"},
        {"2023-03-01T01:00:00+02:00", "2023-02-28T23:00:00.000Z"},
        {"2024-02-28T23:00:00-01:00", "2024-02-29T00:00:00.000Z"},
        {"2100-02-28T23:30:00-00:45", "2100-03-01T00:15:00.000Z"},
        {"2000-02-29T12:00:00Z", "2000-02-29T12:00:00.000Z"},
        {"2024-12-31T23:30:00.250-01:00", "2025-01-01T00:30:00.250Z"},
        {"2025-01-01T00:00:00+00:01", "2024-12-31T23:59:00.000Z"},
        {"9999-12-31T23:59:59.999-00:01", "10000-01-01T00:00:59.999Z"},
        // A local time outside the readings whose UTC time is one.
        {"1601-01-01T01:00:00+01:00", "1601-01-01T00:00:00.000Z"},
        {"1600-12-31T23:00:00-01:00", "1601-01-01T00:00:00.000Z"},
        {"30828-01-01T00:59:59.999+01:00", "30827-12-31T23:59:59.999Z"},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.given);
        valdrin_time t{};
        // Starts at a value the function does not report, so that the 0 expected after a success
        // shows that position was written and not just left alone.
        int position = -1;
        ASSERT_EQ(valdrin_time_from_text(c.given, &t, &position), VALDRIN_OK);
        EXPECT_EQ(position, 0);
        EXPECT_EQ(text_of(t), c.utc);
    }
}

TEST(TimeText, NamesTheCharacterAtFault)
{
    // The text, and the 1-based position of its first fault.
    const struct {
        const char *given;
        // A text that is cut short is at fault one past its end: 2024-05-17T13:45:30 has 19
        // characters and yields 20. A number out of range is reported at its first digit, so the
        // offset +24:00 is at fault at 21, after the sign at 20. A five-digit year moves the later
        // fields by one, which is why the day of 40100-02-29 is at 10; 40100 is no leap year,
        // being divisible by 100 but not by 400.
        int position;
    } bad[] = {
        {"", 1},
        {"2024-05-17T13:45:30.123", 24}, // no zone: cut short
        {"2024-05-17T13:45:30", 20},
        {"2024-05-17 13:45:30Z", 11},
        {"2024-05-17t13:45:30Z", 11},
        {"2024-05-17T13:45:30z", 20},
        {"2024-5-17T13:45:30Z", 7},
        {"+024-05-17T13:45:30Z", 1},
        {"2024-05-17T13:45:30.12aZ", 23},
        {"2024-05-17T13:45:30.123Z ", 25},
        {" 2024-05-17T13:45:30Z", 1},
        // Fractions: none after the point, more than three digits.
        {"2024-05-17T13:45:30.Z", 21},
        {"2024-05-17T13:45:30.1234Z", 24},
        {"2024-05-17T13:45:30.123456789Z", 24},
        // No calendar time: the field's first digit.
        {"2024-05-17T24:00:00Z", 12},
        {"2024-05-17T24:00:00.000+01:00", 12},
        {"2024-05-17T23:60:00Z", 15},
        {"2016-12-31T23:59:60Z", 18},
        {"2016-12-31T23:59:60.000+00:00", 18},
        {"2023-02-29T00:00:00Z", 9},
        {"1900-02-29T00:00:00Z", 9},
        {"2100-02-29T00:00:00Z", 9},
        {"2024-04-31T00:00:00Z", 9},
        {"2024-05-00T00:00:00Z", 9},
        {"2024-00-10T00:00:00Z", 6},
        {"2024-13-10T00:00:00Z", 6},
        {"2024-02-30T12:00:00+02:00", 9},
        // A field no calendar has comes before a later fault of the form.
        {"2024-13-01T00:00:00", 6},
        {"2024-02-30T00:00:00", 9},
        {"2024-05-17T24:00:00+2", 12},
        {"2024-00-99T99:99:99Q", 6},
        // Years: four digits, or five without a leading zero; the first digit
        // past them is at fault, the fifth after a zero.
        {"09999-01-01T00:00:00Z", 5},
        {"00000-01-01T00:00:00Z", 5},
        {"01234-01-01T00:00:00Z", 5},
        {"012345-01-01T00:00:00Z", 5},
        {"099999-01-01T00:00:00Z", 5},
        {"100000-01-01T00:00:00Z", 6},
        {"999999999999-01-01T00:00:00Z", 6},
        {"40100-02-29T00:00:00Z", 10},
        {"40000-13-01T00:00:00Z", 7},
        // Offsets.
        {"2024-05-17T13:45:30+02", 23},
        {"2024-05-17T13:45:30+0200", 23},
        {"2024-05-17T13:45:30+2:00", 22},
        {"2024-05-17T13:45:30+24:00", 21},
        {"2024-05-17T13:45:30+02:60", 24},
        {"2024-05-17T13:45:30+02:00Z", 26},
        {"2024-05-17T13:45:30Z+02:00", 21},
        {"2024-05-17T13:45:30 +02:00", 20},
        {"2024-05-17T13:45:30.123+02:00:00", 30},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.given);
        // Seven distinct values other than zero, so that clearing the time, or storing the fields
        // read before the fault, would change it and be noticed.
        valdrin_time t{1, 2, 3, 4, 5, 6, 7};
        const valdrin_time before = t;
        int position = -1;
        EXPECT_EQ(valdrin_time_from_text(c.given, &t, &position), VALDRIN_E_TIME_TEXT);
        EXPECT_EQ(position, c.position);
        EXPECT_TRUE(same(t, before)) << "a refused text leaves the time as it was";
        // The position is optional: a null pointer there must not alter the status.
        EXPECT_EQ(valdrin_time_from_text(c.given, &t, nullptr), VALDRIN_E_TIME_TEXT);
    }
}

// Such a text is well formed, so it differs from a refused one in two ways: position is 0 because
// no character is at fault, and the time is overwritten, either with the UTC time or with zeros.
TEST(TimeText, CalendarTimesOutsideTheReadingsAreOutOfRange)
{
    // The text, and the UTC time it names ("" when that lies outside the
    // years 1 to 32767: all zeros).
    const struct {
        // The range is judged after the offset is applied, not on the year as written:
        // 0000-12-31T23:30:00-01:00 becomes 0001-01-01T00:30 and is stored, and
        // 32768-01-01T00:30:00+01:00 comes back to 32767. In the other direction
        // 0001-01-01T00:30:00+01:00 slips into year 0 and gives zeros.
        const char *given, *utc;
    } outside[] = {
        {"1600-12-31T23:59:59.999Z", "1600-12-31T23:59:59.999Z"},
        {"30828-01-01T00:00:00Z", "30828-01-01T00:00:00.000Z"},
        {"1601-01-01T00:59:59.999+01:00", "1600-12-31T23:59:59.999Z"},
        {"30827-12-31T23:30:00-01:00", "30828-01-01T00:30:00.000Z"},
        {"32767-12-31T23:59:59.999Z", "32767-12-31T23:59:59.999Z"},
        {"0000-12-31T23:30:00-01:00", "0001-01-01T00:30:00.000Z"},
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
        {"32768-01-01T00:30:00+01:00", "32767-12-31T23:30:00.000Z"},
        {"32767-12-31T23:59:59.999-01:00", ""},
        {"32768-01-01T00:00:00Z", ""},
        {"40000-02-29T00:00:00Z", ""},
        {"99999-12-31T23:59:59.999Z", ""},
        {"0000-01-01T00:00:00Z", ""},
        {"0001-01-01T00:30:00+01:00", ""},
    };
    for (const auto &c : outside) {
        SCOPED_TRACE(c.given);
        // Filled beforehand so that a result of all zeros must have been written by the call.
        valdrin_time t{1, 2, 3, 4, 5, 6, 7};
        int position = -1;
        EXPECT_EQ(valdrin_time_from_text(c.given, &t, &position), VALDRIN_E_CLOCK);
        EXPECT_EQ(position, 0);
        // An all-zero time has month 0 and day 0, so it has no text to compare; its bytes are
        // checked instead.
        if (*c.utc == '\0')
            EXPECT_TRUE(same(t, valdrin_time{})) << text_of(t);
        else
            EXPECT_EQ(text_of(t), c.utc);
    }
}

TEST(TimeText, ReadsNoFurtherThanTheLongestTime)
{
    // Past the 30 characters of the longest time, the 31st is the fault and
    // nothing after it is read: the block has no terminator.
    const std::string longest = "30827-12-31T23:59:59.999+01:00";
    // The position 31 expected below depends on this length, as the first x appended to the text
    // is its 31st character.
    ASSERT_EQ(longest.size(), 30u);
    valdrin_time t{};
    int position = 0;
    EXPECT_EQ(valdrin_time_from_text(longest.c_str(), &t, &position), VALDRIN_OK);
    EXPECT_EQ(text_of(t), "30827-12-31T22:59:59.999Z");
    guarded block = guarded::holding(longest + std::string(40, 'x'), false);
    EXPECT_EQ(valdrin_time_from_text(block.data(), &t, &position), VALDRIN_E_TIME_TEXT);
    EXPECT_EQ(position, 31);
    // Here the fault comes much earlier: a year takes at most five digits, so the sixth 9 ends the
    // reading.
    guarded garbage = guarded::holding(std::string(100, '9'), false);
    EXPECT_EQ(valdrin_time_from_text(garbage.data(), &t, &position), VALDRIN_E_TIME_TEXT);
    EXPECT_EQ(position, 6);
}

// The sentence every front end shows for a text that names no reading.
TEST(TimeText, ExplainsEachFaultInOneSentence)
{
    // The end shared by the sentences about faults of form. The cases compare whole sentences, so
    // a change of wording in the library has to be repeated here.
    const char *const kForm =
        "the form YYYY-MM-DDTHH:MM:SS, then optionally '.' and 1 to 3 fractional digits, "
        "then Z or an offset +HH:MM or -HH:MM";
    const struct {
        // A character is shown in one of three ways: a space by its name, a printable one in
        // quotes, anything else as a hexadecimal byte. Positions and bytes are counted singly, so
        // the two-byte UTF-8 letter is reported by its first byte, 0xC3.
        const char *given;
        std::string sentence;
    } cases[] = {
        {"2024-05-17T13:45:30.123Z", ""},
        {"2024-02-30T00:00:00Z", "February 2024 has no day 30 (character 9)"},
        {"2023-02-29T00:00:00+01:00", "February 2023 has no day 29 (character 9)"},
        {"40100-02-29T00:00:00Z", "February 40100 has no day 29 (character 10)"},
        {"2024-13-01T00:00:00", "there is no month 13 (character 6)"},
        {"2024-05-17T24:00:00Z", "there is no hour 24 (character 12)"},
        {"2024-05-17T23:60:00Z", "there is no minute 60 (character 15)"},
        {"2016-12-31T23:59:60Z", "there is no second 60 (character 18)"},
        {"", std::string("the text is empty; a time has ") + kForm},
        {"2024-05-17T13:45:30", std::string("the text ends after character 19, short of ") + kForm},
        {"2024-05-17 13:45:30Z", std::string("character 11, a space, does not fit ") + kForm},
        {"01234-01-01T00:00:00Z", std::string("character 5, '4', does not fit ") + kForm},
        {"2024-05-17T13:45:30\x7f", std::string("character 20, byte 0x7F, does not fit ") + kForm},
        {"2024-05-17T13:45:30\xc3\xa9", std::string("character 20, byte 0xC3, does not fit ") + kForm},
        {"1600-12-31T23:59:59.999Z",
         "it names 1600-12-31T23:59:59.999Z in UTC, outside the readings, 1601-01-01T00:00:00.000Z to "
         "30827-12-31T23:59:59.999Z"},
        {"99999-12-31T23:59:59.999Z",
         "it names a time outside the readings, 1601-01-01T00:00:00.000Z to 30827-12-31T23:59:59.999Z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        char out[VALDRIN_SENTENCE_SIZE];
        const int n = valdrin_time_explain(c.given, out, sizeof out);
        // The return value is the sentence's length without its terminator, hence 0 with an empty
        // string for a text that names a reading.
        ASSERT_EQ(n, static_cast<int>(c.sentence.size()));
        EXPECT_EQ(std::string(out), c.sentence);
        // Exactly enough room, and one byte less with nothing written.
        guarded exact(c.sentence.size() + 1);
        EXPECT_EQ(valdrin_time_explain(c.given, exact.data(), exact.size()), n);
        EXPECT_EQ(std::string(exact.data()), c.sentence);
        // An empty sentence needs one byte for its terminator, so one byte less would be no buffer
        // at all; that case is left out.
        if (n > 0) {
            guarded short_one(c.sentence.size());
            EXPECT_EQ(valdrin_time_explain(c.given, short_one.data(), short_one.size()), VALDRIN_E_BUFFER);
            EXPECT_TRUE(short_one.untouched_from(0));
        }
        // The status of valdrin_time_from_text agrees: a sentence for every
        // refused text, none for a reading.
        valdrin_time t{};
        EXPECT_EQ(valdrin_time_from_text(c.given, &t, nullptr) == VALDRIN_OK, n == 0);
    }
    char out[4];
    EXPECT_EQ(valdrin_time_explain(nullptr, out, sizeof out), VALDRIN_E_NULL);
    // A null buffer is reported as such even with capacity 0, ahead of any complaint about room.
    EXPECT_EQ(valdrin_time_explain("", nullptr, 0), VALDRIN_E_NULL);
}

TEST(TimeText, NullArguments)
{
    valdrin_time t{};
    int position = 0;
    EXPECT_EQ(valdrin_time_from_text(nullptr, &t, &position), VALDRIN_E_NULL);
    // The text is a good one, so the null time is the sole reason for the refusal.
    EXPECT_EQ(valdrin_time_from_text("2024-05-17T13:45:30Z", nullptr, &position), VALDRIN_E_NULL);
    char out[VALDRIN_TIME_TEXT_SIZE];
    EXPECT_EQ(valdrin_time_to_text(nullptr, out, sizeof out), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_time_to_text(&t, nullptr, 0), VALDRIN_E_NULL);
}

TEST(TimeText, WritesEveryCalendarTimeAndNothingPastItsCapacity)
{
    const struct {
        // The last two rows lie outside the readings, yet are written: the writer takes the years
        // 1 to 32767, where valdrin_time_from_text would answer VALDRIN_E_CLOCK. Years below 1000
        // are padded to four digits.
        valdrin_time t;
        const char *text;
    } written[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, "1601-01-01T00:00:00.000Z"},
        {{30827, 12, 31, 23, 59, 59, 999}, "30827-12-31T23:59:59.999Z"},
        {{2024, 5, 17, 19, 35, 0, 0}, "2024-05-17T19:35:00.000Z"},
        {{2024, 2, 29, 9, 5, 7, 12}, "2024-02-29T09:05:07.012Z"},
        {{1, 1, 1, 0, 0, 0, 0}, "0001-01-01T00:00:00.000Z"},
        {{32767, 12, 31, 23, 59, 59, 999}, "32767-12-31T23:59:59.999Z"},
    };
    for (const auto &w : written) {
        SCOPED_TRACE(w.text);
        const size_t n = std::strlen(w.text);
        // Exactly its capacity, and one byte less.
        guarded exact(n + 1);
        EXPECT_EQ(valdrin_time_to_text(&w.t, exact.data(), exact.size()), static_cast<int>(n));
        EXPECT_STREQ(exact.data(), w.text);
        // n bytes would hold the characters but not the terminator, so the text must be refused
        // and not cut.
        guarded short_by_one(n);
        EXPECT_EQ(valdrin_time_to_text(&w.t, short_by_one.data(), short_by_one.size()), VALDRIN_E_BUFFER);
        EXPECT_TRUE(short_by_one.untouched_from(0));
    }
    // Each entry breaks one field. The values 257 would pass for 1 if a check kept just the low
    // byte, and the years 32768 and 65535 would turn negative in a signed 16-bit number.
    for (const valdrin_time &t : {valdrin_time{0, 1, 1, 0, 0, 0, 0}, valdrin_time{32768, 1, 1, 0, 0, 0, 0},
                                  valdrin_time{65535, 1, 1, 0, 0, 0, 0}, valdrin_time{2024, 0, 1, 0, 0, 0, 0},
                                  valdrin_time{2024, 13, 1, 0, 0, 0, 0}, valdrin_time{2024, 2, 30, 0, 0, 0, 0},
                                  valdrin_time{2023, 2, 29, 0, 0, 0, 0}, valdrin_time{1900, 2, 29, 0, 0, 0, 0},
                                  valdrin_time{2024, 4, 31, 0, 0, 0, 0}, valdrin_time{2024, 257, 1, 0, 0, 0, 0},
                                  valdrin_time{2024, 1, 0, 0, 0, 0, 0}, valdrin_time{2024, 1, 257, 0, 0, 0, 0},
                                  valdrin_time{2024, 1, 1, 24, 0, 0, 0}, valdrin_time{2024, 1, 1, 0, 60, 0, 0},
                                  valdrin_time{2024, 1, 1, 0, 0, 60, 0}, valdrin_time{2024, 1, 1, 0, 0, 0, 1000}}) {
        // There is room for any time text here, so the refusal comes from the time and not from
        // the capacity.
        guarded out(VALDRIN_TIME_TEXT_SIZE);
        EXPECT_EQ(valdrin_time_to_text(&t, out.data(), out.size()), VALDRIN_E_CLOCK)
            << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second;
        EXPECT_TRUE(out.untouched_from(0));
    }
}

// Readings drawn from 1601..30827, written and read back; and the same
// instants given as local times at drawn offsets, with 0 to 3 fractional
// digits, read back to the same reading.
TEST(TimeText, RoundTripsGeneratedReadings)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int i = 0; i < 20000; ++i) {
        // The remainder is taken over the count of readings, with the + 1 that lets kLastMs itself
        // be drawn. The unsigned cast keeps the remainder from being negative.
        const int64_t ms = kFirstMs + static_cast<int64_t>(rng() % static_cast<uint64_t>(kLastMs - kFirstMs + 1));
        const valdrin_time t = reading_at(ms);
        char text[VALDRIN_TIME_TEXT_SIZE];
        const int n = valdrin_time_to_text(&t, text, sizeof text);
        // A four-digit year plus the 20 characters from the first hyphen to the Z makes 24; a
        // five-digit year adds one.
        ASSERT_EQ(n, t.year > 9999 ? 25 : 24) << ms;
        char expected[64];
        // The text is first checked against one built without the library. Reading it back alone
        // would miss a mistake that writer and reader share.
        std::snprintf(expected, sizeof expected, "%0*u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.year > 9999 ? 5 : 4, t.year,
                      t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
        ASSERT_STREQ(text, expected);
        valdrin_time back{};
        ASSERT_EQ(valdrin_time_from_text(text, &back, nullptr), VALDRIN_OK) << text;
        ASSERT_TRUE(same(back, t)) << text << " read back as " << text_of(back);

        // The fraction's digits: a shorter one names a reading whose
        // millisecond ends in zeros.
        const int digits = static_cast<int>(rng() % 4);
        // The milliseconds one step of the last written digit stands for: with 2 digits, .12
        // counts in tens of milliseconds. With no digits the step is a whole second.
        const int64_t unit = digits == 0 ? 1000 : digits == 1 ? 100 : digits == 2 ? 10 : 1;
        // Rounds down to a multiple of unit, also before 1970, where % gives a negative remainder.
        // For ms = -1 and unit = 1000 it is -1, then 999 after the addition, so at becomes -1000;
        // the plain remainder would have rounded up to 0.
        const int64_t at = ms - (((ms % unit) + unit) % unit);
        // Minutes from -1439 to 1439, that is -23:59 to +23:59, the widest offsets the reader
        // accepts.
        const int offset = static_cast<int>(rng() % (2 * 1439 + 1)) - 1439;
        // Local time is UTC plus the offset, the inverse of what the reader does. Near either end
        // this can fall in 1600 or 30828, which reading_at handles since it is not bound to the
        // range of readings.
        const valdrin_time local = reading_at(at + offset * int64_t{60000});
        char given[64];
        int len = std::snprintf(given, sizeof given, "%0*u-%02u-%02uT%02u:%02u:%02u", local.year > 9999 ? 5 : 4,
                                local.year, local.month, local.day, local.hour, local.minute, local.second);
        // Whole minutes of offset leave the milliseconds alone, so they are still a multiple of
        // unit and the division drops nothing. The width keeps leading zeros: 50 ms with 2 digits
        // is 5, written as .05.
        if (digits > 0)
            len += std::snprintf(given + len, sizeof given - static_cast<size_t>(len), ".%0*u", digits,
                                 static_cast<unsigned>(local.millisecond / unit));
        // The sign is written separately from the amount because it would be lost for offsets
        // under an hour: -30 / 60 is 0, yet the text must say -00:30.
        const int a = offset < 0 ? -offset : offset;
        std::snprintf(given + len, sizeof given - static_cast<size_t>(len), "%c%02d:%02d", offset < 0 ? '-' : '+',
                      a / 60, a % 60);
        // Worked out from at and not from ms, since the digits cut off above are not in the text
        // and cannot come back.
        const valdrin_time want = reading_at(at);
        const bool inside = at >= kFirstMs && at <= kLastMs;
        ASSERT_EQ(valdrin_time_from_text(given, &back, nullptr), inside ? VALDRIN_OK : VALDRIN_E_CLOCK) << given;
        ASSERT_TRUE(same(back, want)) << given << " read as " << text_of(back) << ", not " << text_of(want);
    }
}

} // namespace
