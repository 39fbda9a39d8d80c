// SPDX-License-Identifier: MIT
// The exported calls that tell about a code's format: readings, the search
// from a reading, the diagnosis and the version.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support.h"
#include "valdrin.h"

using valdrin_test::guarded;

namespace {

// Checks the format calls mostly against one another rather than against stored codes. A code from
// valdrin_encrypt_from is inspected, its parameters go to valdrin_readings, and each reading
// listed is put through valdrin_encrypt_at to see that it gives the same header again.
// valdrin_check is held against valdrin_decrypt on thousands of random codes. Guarded buffers and
// preset values show what a call left alone.
bool same(const valdrin_time &a, const valdrin_time &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.millisecond == b.millisecond;
}

// The code of the empty text is the bare header. A refused reading gives an empty string, which
// can equal no 39-symbol header.
std::string header_at(const valdrin_time &t)
{
    char code[VALDRIN_CODE_MAX + 1];
    return valdrin_encrypt_at("", &t, code, sizeof code) == 39 ? std::string(code) : std::string();
}

// Codes made at readings across the calendar, those outside 1892-2147 whose
// multiplier is carried exactly or modulo 65536 among them: the reading is
// among its header's readings, and every reading listed makes that header.
TEST(Readings, EveryReadingListedMakesTheHeader)
{
    const valdrin_time made[] = {
        {2150, 6, 1, 12, 0, 0, 300}, {1880, 6, 1, 12, 0, 0, 900},      {1892, 2, 3, 23, 59, 59, 999},
        {1601, 1, 1, 0, 0, 0, 0},    {30827, 12, 31, 23, 59, 59, 999}, {2024, 5, 17, 13, 45, 30, 123},
    };
    for (const valdrin_time &t : made) {
        char code[VALDRIN_CODE_MAX + 1];
        valdrin_time used;
        // Three bytes of text make 39 + 9 = 48 symbols. The search may move on from t, so it is
        // used, not t, that is looked for below.
        ASSERT_EQ(valdrin_encrypt_from("abc", &t, &used, code, sizeof code), 48);
        valdrin_params p;
        ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
        // A first call with no room only counts; the second fills a vector of exactly that size.
        const int count = valdrin_readings(&p, nullptr, 0);
        ASSERT_GT(count, 0);
        std::vector<valdrin_time> all(static_cast<size_t>(count));
        ASSERT_EQ(valdrin_readings(&p, all.data(), all.size()), count);
        bool found = false;
        for (const valdrin_time &r : all) {
            found |= same(r, used);
            ASSERT_EQ(header_at(r), std::string(code, 39));
        }
        EXPECT_TRUE(found) << used.year << '-' << used.month << '-' << used.day;
    }
}

TEST(Readings, WritesAtMostMax)
{
    const valdrin_params p{379, 48976, 24839};
    const int count = valdrin_readings(&p, nullptr, 0);
    ASSERT_GT(count, 40); // many raw multipliers have the remainder 48976
    std::vector<valdrin_time> all(static_cast<size_t>(count));
    ASSERT_EQ(valdrin_readings(&p, all.data(), all.size()), count);
    // The result is the full count whatever max is, so a caller can tell that its array was too
    // small.
    for (size_t max : {size_t{1}, size_t{33}, static_cast<size_t>(count) - 1}) {
        // Room for one reading more than max, so that a write past the limit lands in the buffer
        // and is seen.
        guarded out((max + 1) * sizeof(valdrin_time));
        ASSERT_EQ(valdrin_readings(&p, reinterpret_cast<valdrin_time *>(out.data()), max), count);
        // A shortened list must be the beginning of the full one, in the same order.
        EXPECT_EQ(std::memcmp(out.data(), all.data(), max * sizeof(valdrin_time)), 0) << max;
        EXPECT_TRUE(out.untouched_from(max * sizeof(valdrin_time))) << max;
    }
    const valdrin_params none{1000, 48976, 24839};
    EXPECT_EQ(valdrin_readings(&none, all.data(), all.size()), 0);
}

// Parameters that no writer makes, from the ends of 32 bits, through the
// interface the bindings call: none has a reading (under UBSan, none
// overflows on the way).
TEST(Readings, NoneForFieldsOutOfRange)
{
    // Some rows push a single field to an extreme and others all three. The last ones step just
    // outside: an addend of 2815 where other rows have 2816, a multiplier of -1, and a key of 255
    // where others have 256.
    const valdrin_params none[] = {
        {256, 0, INT_MIN},
        {256, 0, INT_MAX},
        {256, INT_MIN, 2816},
        {256, INT_MAX, 2816},
        {INT_MIN, 0, 2816},
        {INT_MAX, 0, 2816},
        {INT_MIN, INT_MIN, INT_MIN},
        {INT_MAX, INT_MAX, INT_MAX},
        {999, 99999, 2815},
        {999, 99999, 46329},
        {256, -1, 2816},
        {255, 0, 2816},
    };
    valdrin_time out[4];
    for (const valdrin_params &p : none)
        EXPECT_EQ(valdrin_readings(&p, out, 4), 0) << p.key << ' ' << p.multiplier << ' ' << p.addend;
}

TEST(EncryptFrom, SameCodeAsEncryptAtThere)
{
    const valdrin_time from{2024, 5, 17, 13, 45, 30, 0}; // key 256: a first byte of 1 is lost
    char code[VALDRIN_CODE_MAX + 1];
    valdrin_time used;
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are hex digits. The text is four bytes, so its code has 39 + 12 = 51 symbols.
    ASSERT_EQ(valdrin_encrypt_from("\x01"
                                   "abc",
                                   &from, &used, code, sizeof code),
              51);
    // The search had to pass over the earlier milliseconds, at which the first byte is not
    // carried, and used tells where it stopped.
    EXPECT_GE(used.millisecond, 512);
    char at[VALDRIN_CODE_MAX + 1];
    ASSERT_EQ(valdrin_encrypt_at("\x01"
                                 "abc",
                                 &used, at, sizeof at),
              51);
    EXPECT_STREQ(code, at);
    // A null used is allowed and does not change the code.
    ASSERT_EQ(valdrin_encrypt_from("\x01"
                                   "abc",
                                   &from, nullptr, at, sizeof at),
              51);
    EXPECT_STREQ(code, at);
}

TEST(EncryptFrom, Refusals)
{
    const valdrin_time from{2024, 5, 17, 13, 45, 30, 0};
    const valdrin_time no_time{2023, 2, 29, 0, 0, 0, 0};
    struct row {
        const char *text;
        const valdrin_time *from;
        size_t out_size;
        int status;
    };
    // Three bytes of text need 49 bytes with the terminator, so 48 is one too few.
    const row rows[] = {
        {"abc", &from, 48, VALDRIN_E_BUFFER},
        {"abc", &no_time, 100, VALDRIN_E_CLOCK},
    };
    for (const row &r : rows) {
        guarded out(r.out_size);
        // All ones, so that a refused call which stored a reading here would be noticed.
        valdrin_time used{1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(valdrin_encrypt_from(r.text, r.from, &used, out.data(), out.size()), r.status);
        EXPECT_TRUE(out.untouched_from(0));
        EXPECT_TRUE(same(used, {1, 1, 1, 1, 1, 1, 1}));
    }
    // One byte more than the refused row above, and null for used.
    guarded out(49);
    EXPECT_EQ(valdrin_encrypt_from("abc", &from, nullptr, out.data(), out.size()), 48);
}

// The diagnosis agrees with valdrin_decrypt on every code, and counts
// positions from 1.
TEST(Check, AgreesWithDecrypt)
{
    VALDRIN_SEEDED_RNG(rng);
    // The first ten characters are symbols of a code; the last three are foreign to it.
    const char alphabet[] = "_.:+-/=@~]#a ";
    for (int round = 0; round < 20000; ++round) {
        std::string code;
        // Even rounds overwrite one symbol of a real code, sometimes with the same symbol, so
        // valid codes occur as well. Odd rounds string together 36 to 65 proper symbols, which
        // gives lengths shorter than a header and lengths that no text has.
        if (round % 2 == 0) {
            char made[VALDRIN_CODE_MAX + 1];
            const valdrin_time t{2024,
                                 5,
                                 17,
                                 static_cast<unsigned short>(rng() % 24),
                                 static_cast<unsigned short>(rng() % 60),
                                 static_cast<unsigned short>(rng() % 60),
                                 static_cast<unsigned short>(rng() % 1000)};
            ASSERT_GT(valdrin_encrypt_from(valdrin_test::random_text(rng, rng() % 20).c_str(), &t, nullptr, made,
                                           sizeof made),
                      0);
            code = made;
            code[static_cast<size_t>(rng() % code.size())] = alphabet[rng() % (sizeof alphabet - 1)];
        } else {
            code.resize(static_cast<size_t>(36 + rng() % 30));
            for (char &c : code)
                c = alphabet[rng() % 10];
        }
        char text[VALDRIN_TEXT_MAX + 1];
        const int status = valdrin_decrypt(code.c_str(), text, sizeof text);
        valdrin_diagnosis d;
        ASSERT_EQ(valdrin_check(code.c_str(), &d), d.status);
        // valdrin_decrypt returns the text's length on success, so anything not negative stands
        // for VALDRIN_OK.
        ASSERT_EQ(d.status, status < 0 ? status : VALDRIN_OK) << code;
        if (d.status == VALDRIN_OK) {
            ASSERT_EQ(d.field, VALDRIN_FIELD_NONE);
            ASSERT_EQ(d.position, 0);
        } else if (d.field != VALDRIN_FIELD_NONE) {
            ASSERT_GE(d.position, 1);
            // The marked range may run up to two symbols past the end, as a last triplet cut short
            // would: with 40 symbols, a triplet at position 40 ends at 42.
            ASSERT_LE(static_cast<size_t>(d.position - 1 + d.length), code.size() + 2) << code;
        }
        if (d.status == VALDRIN_E_SYMBOL) {
            ASSERT_EQ(d.length, 1);
            // Positions count from 1, so the index is one less. Only the three foreign characters
            // can be to blame.
            const char c = code[static_cast<size_t>(d.position - 1)];
            ASSERT_TRUE(c == '#' || c == 'a' || c == ' ') << code;
        }
    }
}

TEST(Check, LongCodeSaysByHowMuch)
{
    valdrin_diagnosis d{};
    const std::string long_code(1000, '_');
    EXPECT_EQ(valdrin_check(long_code.c_str(), &d), VALDRIN_E_CODE_LENGTH);
    EXPECT_EQ(d.field, VALDRIN_FIELD_BODY);
    // The longest code has 258 symbols, so the surplus starts at 259 and is 742 long.
    EXPECT_EQ(d.position, 259);
    EXPECT_EQ(d.length, 1000 - 258);
}

// Compares the version built into the library with the one in the header this test was compiled
// against.
TEST(Version, IsTheHeadersVersion) { EXPECT_STREQ(valdrin_version(), VALDRIN_VERSION_STRING); }

} // namespace
