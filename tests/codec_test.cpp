// SPDX-License-Identifier: MIT
// The digit and symbol codecs: known answers in both directions where the
// conversion has an inverse, the quirks of the decoders, capacity, and round
// trips over generated inputs.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "codec.h"
#include "test_support.h"
#include "support.h"

using namespace valdrin;
using valdrin_test::from_hex;
using valdrin_test::guarded;
using valdrin_test::to_hex;

namespace {

constexpr std::string_view kDefaultAlphabet = "_.:+-/=@~]";
bool default_alphabet() { return std::string_view(kAlphabet) == kDefaultAlphabet; }

// ---- pad_decimal and read_decimal

struct pad_row {
    int32_t value;
    unsigned width;
    const char *text;
};

constexpr pad_row kPadRows[] = {
    {7, 3, "007"},
    {0, 3, "000"},
    {45, 5, "00045"},
    {123, 3, "123"},
    {1234, 3, "1234"}, // never cut to the width
    {42, 0, "42"},
    {0, 0, "0"},
    {-5, 3, "0-5"}, // zeros go in front of the text, minus sign included
    {-5, 2, "-5"},
    {-5, 1, "-5"},
    {-12345, 7, "0-12345"},
    {99999, 5, "99999"},
    {100000, 5, "100000"}, // a multiplier too large for its field grows it
    {2816, 5, "02816"},
    {INT32_MAX, 3, "2147483647"},
    {INT32_MIN, 3, "-2147483648"},
    {INT32_MIN, 12, "0-2147483648"},
};

TEST(PadDecimal, Table)
{
    for (const pad_row &r : kPadRows) {
        char out[32];
        const ptrdiff_t n = pad_decimal(r.value, r.width, out, sizeof out);
        EXPECT_EQ(std::string(out, n < 0 ? 0 : static_cast<size_t>(n)), r.text) << r.value << " at " << r.width;
        EXPECT_EQ(out[n], '\0');
        // The other way: the text reads back as the number unless its padding
        // stands in front of a minus sign.
        if ((r.value >= 0 || r.text[0] == '-') && std::strlen(r.text) <= 9) {
            EXPECT_EQ(read_decimal(r.text), r.value) << r.text;
        }
    }
}

TEST(PadDecimal, WidestWidth)
{
    char out[256];
    ASSERT_EQ(pad_decimal(5, 255, out, sizeof out), 255);
    EXPECT_EQ(std::string(out), std::string(254, '0') + "5");
}

TEST(PadDecimal, Capacity)
{
    guarded exact(6);
    EXPECT_EQ(pad_decimal(48976, 5, exact.data(), exact.size()), 5);
    EXPECT_STREQ(exact.data(), "48976");
    guarded small(5);
    EXPECT_EQ(pad_decimal(48976, 5, small.data(), small.size()), -1);
    EXPECT_TRUE(small.untouched_from(0));
    guarded wide(4); // the width asks for more than the value
    EXPECT_EQ(pad_decimal(7, 4, wide.data(), wide.size()), -1);
    EXPECT_TRUE(wide.untouched_from(0));
}

struct decimal_row {
    const char *text;
    int32_t value;
};

constexpr decimal_row kDecimalRows[] = {
    {"379", 379},
    {"00045", 45},
    {"02816", 2816},
    {"", 0},
    {"abc", 0},
    {"0-5", 0},
    {"-5", -5},
    {"+7", 7},
    {"-", 0},
    {"+", 0},
    {" 12", 12},
    {"\t\n\v\f\r9", 9},
    {"12a", 12},
    {"--1", 0},
    {"+-1", 0},
    {"- 1", 0},
    {"1 2", 1},
    {"-00", 0},
    {"99999", 99999},
    {"-9999", -9999},
    {"\xff"
     "1",
     0},
    {"123456789", 123456789},
};

TEST(ReadDecimal, Table)
{
    for (const decimal_row &r : kDecimalRows)
        EXPECT_EQ(read_decimal(r.text), r.value) << '"' << r.text << '"';
}

// ---- bytes_to_triplets and triplets_to_bytes

struct triplet_row {
    const char *bytes; // hex
    const char *digits;
    bool inverse; // whether bytes_to_triplets(bytes) gives digits too
};

constexpr triplet_row kTripletRows[] = {
    {"41", "065", true},
    {"01ff", "001255", true}, // 0xFF is 255, never negative
    {"414243", "065066067", true},
    {"", "", true},
    {"4142", "065000066", false}, // a group of 0 contributes nothing
    {"", "000", false},
    {"", "256", false}, // multiples of 256 contribute nothing
    {"", "512", false},
    {"", "768", false},
    {"01", "257", false},
    {"2c", "300", false}, // values above 255 give their low 8 bits
    {"e7", "999", false},
    {"", "0650", false}, // a length that is not a multiple of 3 discards everything
    {"", "06", false},
    {"", "0650660", false},
    {"f4", "-12", false}, // a negative group gives its low 8 bits
    {"0c", " 12", false}, // the standard conversion skips white space, takes a sign
    {"0c", "+12", false},
    {"01", "1a2", false}, // and stops at the first other character
    {"", "abc", false},
    {"", "-00", false},
    {"41", "065___", false},
};

TEST(Triplets, Table)
{
    for (const triplet_row &r : kTripletRows) {
        const std::string bytes = from_hex(r.bytes);
        char out[64];
        const ptrdiff_t n = triplets_to_bytes(r.digits, out, sizeof out);
        ASSERT_GE(n, 0) << r.digits;
        EXPECT_EQ(to_hex(std::string(out, static_cast<size_t>(n))), r.bytes) << '"' << r.digits << '"';
        EXPECT_EQ(out[n], '\0');
        if (r.inverse) {
            const ptrdiff_t m = bytes_to_triplets(bytes, out, sizeof out);
            ASSERT_GE(m, 0);
            EXPECT_EQ(std::string(out, static_cast<size_t>(m)), r.digits);
            EXPECT_EQ(out[m], '\0');
        }
    }
}

TEST(Triplets, EveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    char digits[3 * 255 + 1];
    ASSERT_EQ(bytes_to_triplets(all, digits, sizeof digits), 3 * 255);
    for (int b = 1; b < 256; ++b) {
        char expected[4];
        std::snprintf(expected, sizeof expected, "%03d", b);
        EXPECT_EQ(std::string(digits + 3 * (b - 1), 3), expected);
    }
    char back[256];
    ASSERT_EQ(triplets_to_bytes(digits, back, sizeof back), 255);
    EXPECT_EQ(std::string(back, 255), all);
}

// Every group of three digits "000" to "999": its low 8 bits, or nothing.
TEST(Triplets, EveryGroup)
{
    for (int v = 0; v < 1000; ++v) {
        char group[4];
        std::snprintf(group, sizeof group, "%03d", v);
        char out[2] = {'x', 'x'};
        const ptrdiff_t n = triplets_to_bytes(group, out, sizeof out);
        if (v % 256 == 0) {
            EXPECT_EQ(n, 0) << group;
        } else {
            ASSERT_EQ(n, 1) << group;
            EXPECT_EQ(static_cast<unsigned char>(out[0]), v % 256) << group;
        }
        EXPECT_EQ(triplets_valid(group), v >= 1 && v <= 255) << group;
    }
}

TEST(Triplets, ValidOnlyWhatAWriterMakes)
{
    EXPECT_TRUE(triplets_valid(""));
    EXPECT_TRUE(triplets_valid("001255128"));
    EXPECT_FALSE(triplets_valid("0010"));
    EXPECT_FALSE(triplets_valid("001000"));
    EXPECT_FALSE(triplets_valid("001256"));
    EXPECT_FALSE(triplets_valid(" 12"));
    EXPECT_FALSE(triplets_valid("+12"));
    EXPECT_FALSE(triplets_valid("-12"));
}

TEST(Triplets, Capacity)
{
    // bytes_to_triplets needs 3n + 1 bytes; triplets_to_bytes one per group
    // and the terminator, whether or not a group is dropped.
    guarded exact(10);
    EXPECT_EQ(bytes_to_triplets("ABC", exact.data(), exact.size()), 9);
    guarded small(9);
    EXPECT_EQ(bytes_to_triplets("ABC", small.data(), small.size()), -1);
    EXPECT_TRUE(small.untouched_from(0));
    guarded exact2(4);
    EXPECT_EQ(triplets_to_bytes("065000067", exact2.data(), exact2.size()), 2);
    guarded small2(3);
    EXPECT_EQ(triplets_to_bytes("065066067", small2.data(), small2.size()), -1);
    EXPECT_TRUE(small2.untouched_from(0));
    // An input of the wrong length gives the empty string, which fits in one byte.
    guarded one(1);
    EXPECT_EQ(triplets_to_bytes("0650", one.data(), one.size()), 0);
    EXPECT_EQ(one.bytes[0], '\0');
}

TEST(Triplets, RoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    static char digits[3 * 1365 + 1], back[1366];
    for (int round = 0; round < 3000; ++round) {
        const size_t n = round == 0 ? 1365 : static_cast<size_t>(rng() % 1366); // 1365 bytes fill 4095 digits
        const std::string text = valdrin_test::random_text(rng, n);
        ASSERT_EQ(bytes_to_triplets(text, digits, sizeof digits), static_cast<ptrdiff_t>(3 * n));
        ASSERT_TRUE(triplets_valid({digits, 3 * n}));
        ASSERT_EQ(triplets_to_bytes({digits, 3 * n}, back, sizeof back), static_cast<ptrdiff_t>(n));
        ASSERT_EQ(std::string(back, n), text);
    }
}

// ---- digits_to_symbols and symbols_to_digits

TEST(Symbols, DefaultAlphabet)
{
    if (!default_alphabet())
        GTEST_SKIP() << "built with VALDRIN_ALPHABET=" << kAlphabet;
    char out[16];
    ASSERT_EQ(digits_to_symbols("0123456789", out, sizeof out), 10);
    EXPECT_STREQ(out, "_.:+-/=@~]");
    ASSERT_EQ(symbols_to_digits("_.:+-/=@~]", out, sizeof out), 10);
    EXPECT_STREQ(out, "0123456789");
    ASSERT_EQ(digits_to_symbols("2024", out, sizeof out), 4);
    EXPECT_STREQ(out, ":_:-");
    ASSERT_EQ(symbols_to_digits(":_:-", out, sizeof out), 4);
    EXPECT_STREQ(out, "2024");
}

TEST(Symbols, AlphabetIsTenDistinctPunctuation)
{
    ASSERT_EQ(std::strlen(kAlphabet), 10u);
    for (int i = 0; i < 10; ++i) {
        const auto c = static_cast<unsigned char>(kAlphabet[i]);
        EXPECT_TRUE(c >= 0x21 && c <= 0x7e && !std::isalnum(c)) << "symbol " << i;
        EXPECT_EQ(std::strchr(kAlphabet, c), kAlphabet + i) << "symbol " << i << " repeats";
    }
}

TEST(Symbols, DigitOfEveryByte)
{
    for (int c = 0; c < 256; ++c) {
        const char *at = c == 0 ? nullptr : std::strchr(kAlphabet, c);
        EXPECT_EQ(symbol_digit(static_cast<unsigned char>(c)), at != nullptr ? at - kAlphabet : -1) << c;
    }
}

// A character outside the alphabet reads as digit 0, one digit per character.
TEST(Symbols, ForeignCharacterReadsAsZero)
{
    std::string in;
    in.push_back(kAlphabet[9]);
    in += "A 0\x7f\xff";
    in.push_back(kAlphabet[5]);
    char out[16];
    ASSERT_EQ(symbols_to_digits(in, out, sizeof out), 7);
    EXPECT_STREQ(out, "9000005");
}

TEST(Symbols, NonDigitIsRefused)
{
    guarded out(8);
    EXPECT_EQ(digits_to_symbols("12a", out.data(), out.size()), -1);
    EXPECT_TRUE(out.untouched_from(0));
}

// An empty input leaves the output exactly as it was, terminator included.
TEST(Symbols, EmptyInputLeavesOutput)
{
    guarded a(8), b(8);
    EXPECT_EQ(digits_to_symbols("", a.data(), a.size()), 0);
    EXPECT_TRUE(a.untouched_from(0));
    EXPECT_EQ(symbols_to_digits("", b.data(), b.size()), 0);
    EXPECT_TRUE(b.untouched_from(0));
}

TEST(Symbols, Capacity)
{
    for (auto fn : {digits_to_symbols, symbols_to_digits}) {
        guarded exact(5), small(4);
        EXPECT_EQ(fn("1234", exact.data(), exact.size()), 4);
        EXPECT_TRUE(exact.untouched_from(5));
        EXPECT_EQ(fn("1234", small.data(), small.size()), -1);
        EXPECT_TRUE(small.untouched_from(0));
    }
}

TEST(Symbols, RoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    std::uniform_int_distribution<int> digit(0, 9);
    char symbols[260], digits[260];
    for (int round = 0; round < 20000; ++round) {
        const size_t n = round == 0 ? 259 : 1 + static_cast<size_t>(rng() % 259);
        std::string d(n, '0'), s(n, '0');
        for (size_t i = 0; i < n; ++i) {
            d[i] = static_cast<char>('0' + digit(rng));
            s[i] = kAlphabet[digit(rng)];
        }
        ASSERT_EQ(digits_to_symbols(d, symbols, sizeof symbols), static_cast<ptrdiff_t>(n));
        ASSERT_EQ(symbols_to_digits({symbols, n}, digits, sizeof digits), static_cast<ptrdiff_t>(n));
        ASSERT_EQ(std::string(digits, n), d);
        ASSERT_EQ(symbols_to_digits(s, digits, sizeof digits), static_cast<ptrdiff_t>(n));
        ASSERT_EQ(digits_to_symbols({digits, n}, symbols, sizeof symbols), static_cast<ptrdiff_t>(n));
        ASSERT_EQ(std::string(symbols, n), s);
    }
}

// Non-negative values padded to any width read back as themselves and have
// the larger of the width and their own length.
TEST(PadDecimal, RoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    std::uniform_int_distribution<int32_t> value(0, INT32_MAX);
    std::uniform_int_distribution<unsigned> width(0, 9);
    for (int round = 0; round < 20000; ++round) {
        const int32_t v = round % 2 == 0 ? value(rng) : value(rng) % 100000;
        const unsigned w = width(rng);
        char out[32];
        const ptrdiff_t n = pad_decimal(v, w, out, sizeof out);
        const size_t r = std::to_string(v).size();
        ASSERT_EQ(static_cast<size_t>(n), r > w ? r : w) << v << " at " << w;
        if (n <= 9) {
            ASSERT_EQ(read_decimal({out, static_cast<size_t>(n)}), v) << out;
        }
    }
}

} // namespace
