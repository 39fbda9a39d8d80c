// SPDX-License-Identifier: MIT
// Code strings: the code parameters of a clock reading, the reader and the
// writer, the verification loop under scripted clocks, and the checked
// reader's refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "code.h"
#include "encrypt.h"
#include "codec.h"
#include "one_pass/one_pass.h"
#include "support.h"
#include "test_support.h"

using namespace valdrin;
using valdrin_test::guarded;

namespace valdrin {
void PrintTo(const cipher_params &p, std::ostream *os)
{
    *os << '{' << p.key << ", " << p.multiplier << ", " << p.addend << '}';
}
} // namespace valdrin

namespace {

// Whether the build has the default alphabet and master parameters, for
// which the known codes below hold.
constexpr bool kDefaultSettings = std::string_view(kAlphabet) == "_.:+-/=@~]" &&
                                  kMaster == cipher_params{55838, 65279, 50502};

unsigned month_days(unsigned y, unsigned m)
{
    using namespace std::chrono;
    const year_month_day_last last{year{static_cast<int>(y)}, month_day_last{month{m}}};
    return static_cast<unsigned>(last.day());
}

// One millisecond later, carrying into the calendar.
void tick(utc_reading &t) { ASSERT_TRUE(reading_after(t, 1, &t)); }

// A clock that starts at a given reading and moves on one millisecond a
// read. It fails after max_reads readings, so a loop that never ends shows as
// a failure instead of a hang.
struct scripted_clock {
    utc_reading next;
    int max_reads = 200000;
    int reads = 0;
    utc_reading last{};

    static bool read(void *context, utc_reading *now)
    {
        auto *c = static_cast<scripted_clock *>(context);
        if (c->reads >= c->max_reads)
            return false;
        *now = c->last = c->next;
        ++c->reads;
        tick(c->next);
        return true;
    }
    // A machine so fast that the writer never runs out of patience.
    static int64_t no_time(void *) { return 0; }
    clock_source source() { return {read, no_time, this}; }
};

utc_reading reading(uint64_t y, uint64_t mo, uint64_t d, uint64_t h, uint64_t mi, uint64_t s, uint64_t ms)
{
    auto u16 = [](uint64_t v) { return static_cast<uint16_t>(v); };
    return {u16(y), u16(mo), u16(d), u16(h), u16(mi), u16(s), u16(ms)};
}

std::string read_text(std::string_view code)
{
    char text[kMaxText + 1];
    const size_t n = read_code(code, text);
    EXPECT_EQ(text[n], '\0');
    return {text, n};
}

// ---- code parameters of a clock reading

struct params_row {
    utc_reading t;
    cipher_params p;
};

// The clock rule: K = ms (+256 below 256), M = ((year - 1900) * 12
// + month) * 30 + day + 11K, A = (hour * 23 + minute) * 60 + second + 11K;
// M outside 0..99999 carried modulo 65536.
const params_row kParamsRows[] = {
    {reading(2024, 5, 17, 13, 45, 30, 123), {379, 48976, 24839}},
    {reading(2024, 5, 17, 0, 0, 0, 0), {256, 47623, 2816}},
    {reading(2024, 5, 17, 23, 59, 59, 999), {999, 55796, 46328}},
    {reading(1900, 1, 1, 0, 5, 0, 300), {300, 3331, 3600}},        // addend below 10000
    {reading(1892, 2, 4, 0, 0, 0, 0), {256, 0, 2816}},             // the first reading with M = 0
    {reading(1892, 2, 3, 23, 59, 59, 999), {999, 8172, 46328}},    // the day before, but a large key
    {reading(1892, 2, 3, 0, 0, 0, 0), {256, 65535, 2816}},         // M = -1, carried as 65535
    {reading(2147, 2, 28, 23, 59, 59, 999), {999, 99997, 46328}},  // the last day every key fits
    {reading(2147, 3, 1, 0, 0, 0, 0), {256, 91827, 2816}},         // a small key still fits
    {reading(2147, 3, 1, 0, 0, 0, 999), {999, 34464, 10989}},      // M = 100000, carried as 34464
    {reading(2169, 11, 13, 0, 0, 0, 0), {256, 99999, 2816}},       // the last reading with M <= 99999
    {reading(2169, 11, 14, 0, 0, 0, 0), {256, 34464, 2816}},       // M = 100000
    {reading(1601, 1, 1, 0, 0, 0, 0), {256, 26279, 2816}},         // M = -104793
    {reading(30827, 12, 31, 23, 59, 59, 999), {999, 4876, 46328}}, // M = 10425100
};

TEST(CodeParams, Table)
{
    for (const params_row &r : kParamsRows) {
        const cipher_params p = code_params(r.t);
        EXPECT_EQ(p, r.p) << r.t.year << '-' << r.t.month << '-' << r.t.day << ' ' << r.t.hour << ':' << r.t.minute
                          << ':' << r.t.second << '.' << r.t.millisecond << " gave " << p.key << ' ' << p.multiplier
                          << ' ' << p.addend;
        // A code made at the reading carries them in its header. The empty
        // text and "x" are carried at each of these readings unless the
        // header itself loses a byte; one of the two shows the header.
        char code[kMaxCode + 1];
        if (attempt_code("", p, code) < 0) {
            ASSERT_EQ(attempt_code("x", p, code), 42) << r.p.key << ' ' << r.p.multiplier << ' ' << r.p.addend;
        }
        cipher_params header{-1, -1, -1};
        EXPECT_EQ(check_code(code, nullptr, &header), 0);
        EXPECT_EQ(header, r.p);
    }
}

// Milliseconds m and m + 256 give the same parameters.
TEST(CodeParams, MillisecondsBelow256ShareKeys)
{
    for (unsigned m = 0; m < 256; ++m) {
        EXPECT_EQ(code_params(reading(2024, 5, 17, 13, 45, 30, m)),
                  code_params(reading(2024, 5, 17, 13, 45, 30, m + 256)))
            << m;
        EXPECT_EQ(code_params(reading(2024, 5, 17, 13, 45, 30, m)).key, static_cast<int32_t>(m + 256));
    }
    for (unsigned m = 256; m < 1000; ++m)
        EXPECT_EQ(code_params(reading(2024, 5, 17, 13, 45, 30, m)).key, static_cast<int32_t>(m));
}

// Every month counts 30 days: the 31st is the next month's 1st, across the
// end of a year too.
TEST(CodeParams, ThirtyFirstIsNextFirst)
{
    for (unsigned year : {1999u, 2024u, 2100u})
        for (unsigned month = 1; month <= 12; ++month) {
            if (month_days(year, month) != 31)
                continue;
            const unsigned ny = month == 12 ? year + 1 : year, nm = month == 12 ? 1 : month + 1;
            for (unsigned ms : {0u, 379u, 999u}) {
                EXPECT_EQ(code_params(reading(year, month, 31, 13, 45, 30, ms)),
                          code_params(reading(ny, nm, 1, 13, 45, 30, ms)))
                    << year << '-' << month;
            }
        }
}

// An hour counts 23 minutes: h:m is (h + 1):(m - 23).
TEST(CodeParams, HourIsTwentyThreeMinutes)
{
    for (unsigned h = 0; h <= 22; ++h)
        for (unsigned m = 23; m <= 59; ++m)
            EXPECT_EQ(code_params(reading(2024, 5, 17, h, m, 30, 123)),
                      code_params(reading(2024, 5, 17, h + 1, m - 23, 30, 123)))
                << h << ':' << m;
}

// Inside the range the multiplier is carried exactly; outside it, modulo
// 65536, which the cipher cannot tell from the exact value.
TEST(CodeParams, MultiplierOutsideRangeIsCarriedModulo65536)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 200000; ++round) {
        const unsigned year = 1601 + static_cast<unsigned>(rng() % (30827 - 1601 + 1));
        const unsigned month = 1 + static_cast<unsigned>(rng() % 12);
        const unsigned day = 1 + static_cast<unsigned>(rng() % month_days(year, month));
        const unsigned ms = static_cast<unsigned>(rng() % 1000);
        const cipher_params p = code_params(reading(year, month, day, 12, 0, 0, ms));
        const int32_t key = code_key(static_cast<int32_t>(ms));
        const int32_t exact = ((static_cast<int32_t>(year) - 1900) * 12 + static_cast<int32_t>(month)) * 30 +
                              static_cast<int32_t>(day) + 11 * key;
        if (exact >= 0 && exact <= 99999)
            ASSERT_EQ(p.multiplier, exact);
        else {
            ASSERT_GE(p.multiplier, 0);
            ASSERT_LE(p.multiplier, 65535);
            ASSERT_EQ(static_cast<uint16_t>(p.multiplier), static_cast<uint16_t>(exact));
        }
    }
}

// ---- the writer, known answers from a separate model of the format

struct code_row {
    const char *text; // hex
    utc_reading t;
    const char *code; // nullptr: not carried at this reading
};

const code_row kCodeRows[] = {
    // the empty text: the header alone
    {"", reading(2024, 5, 17, 13, 45, 30, 123), ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.="},
    // "ACPI\PNP0A08" with addend 3600, written "03600"
    {"414350495c504e5030413038", reading(1900, 1, 1, 0, 5, 0, 300),
     ":++:..://:+-:_]::-:++::@:+-:_]::]::]:_~_=-:_/_/=.]__+=:--:--:-=.@=.+=:-@::="},
    // bytes 0xB0..0xBF
    {"b0b1b2b3b4b5b6b7b8b9babbbcbdbebf", reading(2024, 5, 17, 23, 59, 59, 998),
     "::@:_~:/-:+]:+::-.:_~:++:+~:+::-@:.::./.@]_+=.@:./..+-.:/..-.:-__~_/-_~-:_:.._::=._.:_."},
    // "HID\VID_045E&PID_07A5" at a multiplier of 100000, carried as 34464
    {"4849445c5649445f303435452650494"
     "45f30374135",
     reading(2147, 3, 1, 0, 0, 0, 999),
     "::@:_~://:++:./://:/::..:+/:_]:+=:-+::._@/.]._==.@-_=+:-+.]-:_/.+/__@_=:.@~:._:__./]_:=.~::_=_/~:.=:.+"},
    // the same text at a multiplier of -104793, carried as 26279
    {"4849445c5649445f303435452650494"
     "45f30374135",
     reading(1601, 1, 1, 0, 0, 0, 0),
     ":+::_]:-]:+::._:/::-.:_=:+-:_~:+=:/+:+]_@+.]__~]._@_//:_/_=.:/:_~]:_._-/..-_]-_--.~/_++_=]_--.+@_+-.]-"},
    // "PCI\VEN_8086&DEV_15B8" loses a body byte at this reading
    {"5043495c56454e5f3830383626444556"
     "5f31354238",
     reading(2024, 5, 17, 13, 45, 30, 123), nullptr},
    // "USB\VID_046D&PID_C52B" likewise
    {"5553425c5649445f30343644265049445f43353242", reading(2024, 5, 17, 0, 0, 0, 0), nullptr},
};

TEST(Writer, KnownCodes)
{
    if (!kDefaultSettings)
        GTEST_SKIP() << "the known codes hold for the default alphabet and master parameters";
    for (const code_row &r : kCodeRows) {
        const std::string text = valdrin_test::from_hex(r.text);
        char out[kMaxCode + 1];
        const ptrdiff_t n = attempt_code(text, code_params(r.t), out);
        if (r.code == nullptr) {
            EXPECT_EQ(n, -1) << r.text;
            continue;
        }
        ASSERT_EQ(n, static_cast<ptrdiff_t>(std::strlen(r.code))) << r.text;
        EXPECT_STREQ(out, r.code);
        EXPECT_EQ(read_text(r.code), text);
        char back[kMaxText + 1];
        cipher_params header;
        ASSERT_EQ(check_code(r.code, back, &header), static_cast<ptrdiff_t>(text.size()));
        EXPECT_EQ(std::string(back, text.size()), text);
        EXPECT_EQ(header, code_params(r.t));
    }
}

// The same text at the same reading gives the same code; other texts at that
// reading share its 39 header symbols, and codes whose keys are equal share
// their key field.
TEST(Writer, HeaderDependsOnTheReadingAlone)
{
    VALDRIN_SEEDED_RNG(rng);
    int shared = 0;
    for (int round = 0; round < 300; ++round) {
        const utc_reading t = reading(2024, 1 + rng() % 12, 1 + rng() % 28, rng() % 24, rng() % 60, rng() % 60,
                                      rng() % 1000);
        const cipher_params p = code_params(t);
        char hdr[kMaxCode + 1], a[kMaxCode + 1], b[kMaxCode + 1], c[kMaxCode + 1];
        const std::string t1 = valdrin_test::random_text(rng, rng() % 74);
        const std::string t2 = valdrin_test::random_text(rng, rng() % 74);
        const ptrdiff_t na = build_code(t1, p, a, sizeof a);
        ASSERT_EQ(build_code(t1, p, c, sizeof c), na);
        ASSERT_STREQ(a, c);
        ASSERT_GE(build_code(t2, p, b, sizeof b), 0);
        // The key field never loses a byte, so it always fills the first 9 symbols.
        ASSERT_GE(build_code("", p, hdr, sizeof hdr), 9);
        if (std::strlen(hdr) == kHeaderDigits) {
            ++shared;
            EXPECT_EQ(std::string_view(a, kHeaderDigits), hdr);
            EXPECT_EQ(std::string_view(b, kHeaderDigits), hdr);
        }
        // Another day at the same millisecond: the same key, another multiplier.
        utc_reading u = t;
        u.day = static_cast<uint16_t>(t.day == 1 ? 2 : 1);
        ASSERT_GE(build_code(t1, code_params(u), c, sizeof c), 9);
        EXPECT_EQ(std::string_view(a, 9), std::string_view(c, 9));
        EXPECT_NE(std::string_view(a + 9, 15), std::string_view(c + 9, 15));
    }
    EXPECT_GT(shared, 250);
}

// Every length 0..73 with bytes 1..255 round-trips through the verified
// writer, with exactly 39 + 3n symbols.
TEST(Writer, RoundTripEveryLength)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n = 0; n <= kMaxText; ++n)
        for (int round = 0; round < 40; ++round) {
            const std::string text = valdrin_test::random_text(rng, n);
            scripted_clock clock{reading(1893 + rng() % 254, 1 + rng() % 12, 1 + rng() % 28, rng() % 24, rng() % 60,
                                         rng() % 60, rng() % 1000)};
            char out[kMaxCode + 1];
            const ptrdiff_t len = encrypt_code(text, out, clock.source());
            ASSERT_EQ(len, static_cast<ptrdiff_t>(39 + 3 * n)) << "length " << n;
            ASSERT_EQ(std::strlen(out), static_cast<size_t>(len));
            ASSERT_EQ(read_text(out), text);
            char back[kMaxText + 1];
            cipher_params header;
            ASSERT_EQ(check_code(out, back, &header), static_cast<ptrdiff_t>(n));
            ASSERT_EQ(std::string(back, n), text);
            ASSERT_EQ(header, code_params(clock.last));
        }
}

TEST(Writer, TooLongText)
{
    const std::string text(kMaxText + 1, 'a');
    scripted_clock clock{reading(2024, 5, 17, 13, 45, 30, 0)};
    guarded out(300);
    EXPECT_LT(encrypt_code(text, out.data(), clock.source()), 0);
    EXPECT_TRUE(out.untouched_from(0));
    EXPECT_EQ(build_code(text, code_params(clock.next), out.data(), out.size()), -1);
    EXPECT_TRUE(out.untouched_from(0));
}

TEST(Writer, BuildCapacity)
{
    const cipher_params p = code_params(reading(2024, 5, 17, 13, 45, 30, 123));
    char full[kMaxCode + 1];
    const ptrdiff_t n = build_code("", p, full, sizeof full);
    ASSERT_EQ(n, 39);
    guarded exact(40), small(39);
    EXPECT_EQ(build_code("", p, exact.data(), exact.size()), 39);
    EXPECT_EQ(build_code("", p, small.data(), small.size()), -1);
    EXPECT_TRUE(small.untouched_from(0));
}

// The first keystream byte is bits 8-15 of the key: 1 for milliseconds
// 0..511, 2 for 512..767, 3 for 768..999. A text starting with that byte
// loses it; a one-byte text outside its band is carried exactly when the
// header is.
TEST(Writer, FirstByteBands)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int day = 0; day < 8; ++day) {
        const unsigned d = 1 + static_cast<unsigned>(rng() % 28), h = static_cast<unsigned>(rng() % 24),
                       mi = static_cast<unsigned>(rng() % 60), s = static_cast<unsigned>(rng() % 60);
        for (unsigned ms = 0; ms < 1000; ++ms) {
            const cipher_params p = code_params(reading(2024, 5, d, h, mi, s, ms));
            const int band = ms < 512 ? 1 : ms < 768 ? 2 : 3;
            char out[kMaxCode + 1];
            const bool header_carried = attempt_code("", p, out) == 39;
            for (char first = 1; first <= 3; ++first) {
                const std::string one(1, first);
                const std::string longer = one + valdrin_test::random_text(rng, rng() % 73);
                if (first == band) {
                    EXPECT_EQ(attempt_code(one, p, out), -1) << int{first} << " at ms " << ms;
                    EXPECT_EQ(attempt_code(longer, p, out), -1) << int{first} << " at ms " << ms;
                } else {
                    EXPECT_EQ(attempt_code(one, p, out) == 42, header_carried) << int{first} << " at ms " << ms;
                }
            }
        }
    }
}

// ---- the legacy reader

std::string random_symbols(std::mt19937_64 &rng, size_t n)
{
    std::string s(n, '\0');
    for (char &c : s)
        c = kAlphabet[rng() % 10];
    return s;
}

// Lengths other than 39 + 3n (n up to 73) are refused by the checked
// reader; the legacy reader gives them the empty text, up to 259 symbols
// because a body of 3n + 1 or 3n + 2 digits holds no triplets, and beyond
// because it reads no further. 39 symbols have no body either.
TEST(Reader, LengthsWithoutText)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n = 0; n <= 400; ++n) {
        const bool written = n >= kHeaderDigits && n <= kMaxCode && (n - kHeaderDigits) % 3 == 0;
        const bool empty = !written || n == kHeaderDigits;
        for (int round = 0; round < 50; ++round) {
            const std::string code = random_symbols(rng, n);
            guarded text(kMaxText + 1);
            const size_t len = read_code(code, text.data());
            ASSERT_EQ(text.bytes[len], '\0');
            ASSERT_TRUE(text.untouched_from(len + 1));
            if (empty)
                ASSERT_EQ(len, 0u) << n << " symbols: " << code;
            else
                ASSERT_LE(len, (n - kHeaderDigits) / 3) << n << " symbols: " << code;
            char checked[kMaxText + 1];
            const ptrdiff_t c = check_code(code, checked, nullptr);
            if (written)
                ASSERT_NE(c, static_cast<ptrdiff_t>(code_error::length)) << n << " symbols: " << code;
            else
                ASSERT_EQ(c, static_cast<ptrdiff_t>(code_error::length)) << n << " symbols: " << code;
        }
    }
}

// A code less its last symbol has a body of 3n - 1 digits: the empty text,
// not the text less its last byte, and a length the checked reader refuses.
TEST(Reader, TruncatedCodeGivesEmptyText)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 500; ++round) {
        const std::string text = valdrin_test::random_text(rng, 1 + rng() % kMaxText);
        scripted_clock clock{reading(2024, 5, 17, rng() % 24, rng() % 60, rng() % 60, rng() % 1000)};
        char out[kMaxCode + 1];
        const ptrdiff_t n = encrypt_code(text, out, clock.source());
        ASSERT_GT(n, 39);
        const std::string_view cut{out, static_cast<size_t>(n) - 1};
        EXPECT_EQ(read_text(cut), "");
        EXPECT_EQ(check_code(cut, nullptr, nullptr), static_cast<ptrdiff_t>(code_error::length));
        EXPECT_EQ(read_text({out, static_cast<size_t>(n) - 3}), text.substr(0, text.size() - 1));
    }
}

// Two codes made with equal code parameters share their 39 header symbols
// and differ only in their bodies; swapping the bodies swaps the texts.
TEST(Reader, BodySwap)
{
    VALDRIN_SEEDED_RNG(rng);
    int swapped = 0;
    for (int round = 0; round < 300; ++round) {
        // Milliseconds m and m + 256 give equal parameters at different readings.
        const unsigned ms = static_cast<unsigned>(rng() % 256);
        const utc_reading t1 = reading(2024, 5, 31, 13, 45, 30, ms);
        const utc_reading t2 = reading(2024, 6, 1, 13, 45, 30, ms + 256);
        const cipher_params p = code_params(t1);
        ASSERT_EQ(p, code_params(t2));
        const std::string a = valdrin_test::random_text(rng, rng() % 74);
        const std::string b = valdrin_test::random_text(rng, rng() % 74);
        char ca[kMaxCode + 1], cb[kMaxCode + 1];
        if (attempt_code(a, p, ca) < 0 || attempt_code(b, code_params(t2), cb) < 0)
            continue;
        ++swapped;
        EXPECT_EQ(std::string_view(ca, kHeaderDigits), std::string_view(cb, kHeaderDigits));
        const std::string swapped_a = std::string(ca, 39) + (cb + 39);
        const std::string swapped_b = std::string(cb, 39) + (ca + 39);
        EXPECT_EQ(read_text(swapped_a), b);
        EXPECT_EQ(read_text(swapped_b), a);
    }
    EXPECT_GT(swapped, 100);
}

// The reader writes the text and its terminator, nothing after them.
TEST(Reader, LeavesBytesAfterText)
{
    const std::string code = ":++:..://:+-:_]::-:++::@:+-:_]::]::]:_~_=-:_/_/=.]__+=:--:--:-=.@=.+=:-@::=";
    if (!kDefaultSettings)
        GTEST_SKIP() << "the code holds for the default settings";
    guarded text(kMaxText + 1);
    ASSERT_EQ(read_code(code, text.data()), 12u);
    EXPECT_STREQ(text.data(), "ACPI\\PNP0A08");
    EXPECT_TRUE(text.untouched_from(13));
}

// A foreign character reads as digit 0: here a body triplet "065" ('A') is
// written with a space for its 0.
TEST(Reader, ForeignCharacterIsDigitZero)
{
    const cipher_params p = code_params(reading(2024, 5, 17, 13, 45, 30, 123));
    char code[kMaxCode + 1];
    ASSERT_EQ(build_code("ABC", p, code, sizeof code), 48);
    std::string bad(code);
    for (size_t i = 39; i < bad.size(); ++i) {
        if (bad[i] != kAlphabet[0])
            continue;
        std::string foreign = bad;
        foreign[i] = ' ';
        EXPECT_EQ(read_text(foreign), read_text(bad)) << "position " << i;
        foreign[i] = 'A';
        EXPECT_EQ(read_text(foreign), read_text(bad)) << "position " << i;
    }
    EXPECT_EQ(check_code(std::string(bad).replace(0, 1, "A"), nullptr, nullptr),
              static_cast<ptrdiff_t>(code_error::symbol));
}

// ---- the checked reader

// The field a writer makes for a header text, enciphered under the master
// parameters; the test fails when a byte of it was lost.
std::string header_field(std::string_view text)
{
    char cipher[16], digits[64];
    const ptrdiff_t n = stream_encrypt(text, cipher, sizeof cipher, kMaster);
    EXPECT_EQ(n, static_cast<ptrdiff_t>(text.size())) << "the field for \"" << text << "\" lost a byte";
    const ptrdiff_t d = bytes_to_triplets({cipher, static_cast<size_t>(n)}, digits, sizeof digits);
    return {digits, static_cast<size_t>(d)};
}

std::string symbols(const std::string &digits)
{
    char out[kMaxCodeInput + 1];
    const ptrdiff_t n = digits_to_symbols(digits, out, sizeof out);
    return {out, static_cast<size_t>(n)};
}

// A body whose cipher bytes are the given ones, as triplets.
std::string body_of(std::string_view cipher)
{
    char digits[3 * kMaxText + 1];
    const ptrdiff_t d = bytes_to_triplets(cipher, digits, sizeof digits);
    return {digits, static_cast<size_t>(d)};
}

TEST(Checked, Refusals)
{
    const cipher_params p = code_params(reading(2024, 5, 17, 13, 45, 30, 123));
    const std::string key = header_field("379"), mul = header_field("48976"), add = header_field("24839");
    char cipher[8];
    ASSERT_EQ(stream_encrypt("ABC", cipher, sizeof cipher, p), 3);
    const std::string body = body_of({cipher, 3});
    const std::string good = key + mul + add + body;
    const std::string text73(kMaxText, 'd');
    char cipher73[kMaxText + 1];
    ASSERT_EQ(stream_encrypt(text73, cipher73, sizeof cipher73, p), 73);
    const std::string body73 = body_of({cipher73, kMaxText});
    ASSERT_EQ(good.size(), 48u);
    struct row {
        const char *why;
        std::string code;
        ptrdiff_t result;
    };
    const auto length = static_cast<ptrdiff_t>(code_error::length);
    const auto header = static_cast<ptrdiff_t>(code_error::header);
    const auto body_e = static_cast<ptrdiff_t>(code_error::body);
    const row rows[] = {
        {"what a writer makes", symbols(good), 3},
        {"38 symbols", symbols(good.substr(0, 38)), length},
        {"the header alone", symbols(good.substr(0, 39)), 0},
        {"40 symbols", symbols(good.substr(0, 40)), length},
        {"41 symbols", symbols(good.substr(0, 41)), length},
        {"last symbol missing", symbols(good.substr(0, 47)), length},
        {"the longest code, 258 symbols", symbols(key + mul + add + body73), 73},
        {"259 symbols", symbols(key + mul + add + body73 + "1"), length},
        {"key 255, below the range", symbols(header_field("255") + mul + add + body), header},
        {"key 256 is the smallest", symbols(header_field("256") + mul + add + body), 3},
        {"key 999 is the largest", symbols(header_field("999") + mul + add + body), 3},
        {"key text +79, not digits", symbols(header_field("+79") + mul + add + body), header},
        {"key text  79, not digits", symbols(header_field(" 79") + mul + add + body), header},
        {"key field triplet 000", symbols("000" + key.substr(3) + mul + add + body), header},
        {"key field triplet 256", symbols("256" + key.substr(3) + mul + add + body), header},
        {"multiplier 99999 is the largest", symbols(key + header_field("99999") + add + body), 3},
        {"multiplier 00000 is the smallest", symbols(key + header_field("00000") + add + body), 3},
        {"multiplier text 0-001", symbols(key + header_field("0-001") + add + body), header},
        {"addend 02816 is the smallest", symbols(key + mul + header_field("02816") + body), 3},
        {"addend 02815, below the range", symbols(key + mul + header_field("02815") + body), header},
        {"addend 46329, above the range", symbols(key + mul + header_field("46329") + body), header},
        {"addend field triplet 999", symbols(key + mul + add.substr(0, 12) + "999" + body), header},
        {"body triplet 000", symbols(key + mul + add + body.substr(0, 3) + "000" + body.substr(6)), body_e},
        {"body triplet 300", symbols(key + mul + add + body.substr(0, 3) + "300" + body.substr(6)), body_e},
        // The first keystream byte of key 379 is 1: cipher byte 1 deciphers to 0.
        {"body deciphering to a zero byte", symbols(key + mul + add + "001" + body.substr(3)), body_e},
    };
    for (const row &r : rows) {
        char text[kMaxText + 1];
        cipher_params got{};
        EXPECT_EQ(check_code(r.code, text, &got), r.result) << r.why << ": " << r.code;
        if (r.result >= 0) {
            // Accepted codes read as the legacy reader reads them.
            EXPECT_EQ(std::string(text, static_cast<size_t>(r.result)), read_text(r.code)) << r.why;
            EXPECT_EQ(check_code(r.code, nullptr, nullptr), 0) << r.why;
        } else if (r.result == body_e) {
            // The header alone is sound.
            EXPECT_EQ(check_code(r.code, nullptr, &got), 0) << r.why;
            EXPECT_EQ(got, p) << r.why;
        } else if (r.result == header) {
            EXPECT_EQ(check_code(r.code, nullptr, &got), header) << r.why;
        }
    }
}

// ---- the one-pass reading against the general one

// A reading anywhere in the clock's range.
utc_reading any_reading(std::mt19937_64 &rng)
{
    // 1601-01-01 to 30827-12-31 holds fewer than 2^50 milliseconds.
    utc_reading t;
    while (!reading_after(kFirstReading, static_cast<int64_t>(rng() >> 14), &t)) {
    }
    return t;
}

enum class made { writer, symbol_changed, triplets_swapped, fresh_body, fresh_symbols, kinds };

// A code to read: a candidate a writer builds (unverified, so some have lost
// bytes), the same with one symbol changed or two triplets swapped, a
// writer's header with a body of fresh symbols, or fresh symbols throughout,
// always 39 + 3n of them.
std::string generated_code(std::mt19937_64 &rng, made kind)
{
    const std::string text = valdrin_test::random_text(rng, rng() % (kMaxText + 1));
    if (kind == made::fresh_symbols)
        return random_symbols(rng, kHeaderDigits + 3 * text.size());
    char out[kMaxCode + 1];
    const ptrdiff_t n = build_code(text, code_params(any_reading(rng)), out, sizeof out);
    EXPECT_GE(n, 0);
    std::string code(out, static_cast<size_t>(n < 0 ? 0 : n));
    const size_t triplets = code.size() / 3;
    switch (kind) {
    case made::symbol_changed:
        if (!code.empty()) {
            const size_t at = static_cast<size_t>(rng() % code.size());
            const auto digit = static_cast<uint64_t>(symbol_digit(static_cast<unsigned char>(code[at])));
            code[at] = kAlphabet[(digit + 1 + rng() % 9) % 10];
        }
        break;
    case made::triplets_swapped:
        if (triplets >= 2) {
            const size_t i = static_cast<size_t>(rng() % triplets), j = static_cast<size_t>(rng() % triplets);
            for (size_t k = 0; k < 3; ++k)
                std::swap(code[3 * i + k], code[3 * j + k]);
        }
        break;
    case made::fresh_body:
        if (code.size() >= kHeaderDigits) {
            const auto triplets_now = static_cast<size_t>(rng() % (kMaxText + 1));
            code = code.substr(0, kHeaderDigits) + random_symbols(rng, 3 * triplets_now);
        }
        break;
    default: break;
    }
    return code;
}

// The one-pass reader reads what a writer makes; the general reader, which
// the legacy reader falls back on, follows the codec routines for any code.
// At every level that runs here (the portable level everywhere), wherever
// the one-pass reader accepts a code, both give the same text; and it
// accepts exactly the codes that the checked reading, step by step,
// accepts, with the same text and header.
TEST(Readers, OnePassAgreesWithGeneral)
{
    std::string run, not_run;
    for (const reader_level &level : reader_levels()) {
        std::string &list = level.runs() ? run : not_run;
        list += std::string(list.empty() ? "" : ", ") + level.name;
        if (!level.runs())
            continue;
        SCOPED_TRACE(level.name);
        VALDRIN_SEEDED_RNG(rng);
        int accepted[static_cast<int>(made::kinds)] = {};
        int refused[static_cast<int>(made::kinds)] = {};
        for (int round = 0; round < 100000; ++round) {
            const auto kind = static_cast<made>(round % static_cast<int>(made::kinds));
            const std::string code = generated_code(rng, kind);
            char one_pass[kMaxText + 1], general[kMaxText + 1], stepwise[kMaxText + 1];
            cipher_params header{-1, -1, -1}, stepwise_header{-2, -2, -2};
            const ptrdiff_t n = read_at_level(code, one_pass, &header, level);
            code_fault fault;
            const ptrdiff_t c = diagnose_code(code, stepwise, &stepwise_header, &fault);
            if (n < 0) {
                ++refused[static_cast<int>(kind)];
                ASSERT_LT(c, 0) << code;
                continue;
            }
            ++accepted[static_cast<int>(kind)];
            const size_t g = read_general(code, general);
            ASSERT_EQ(std::string(general, g), std::string(one_pass, static_cast<size_t>(n))) << code;
            ASSERT_EQ(c, n) << code;
            ASSERT_EQ(std::string(stepwise, static_cast<size_t>(c)), std::string(one_pass, static_cast<size_t>(n)))
                << code;
            ASSERT_EQ(header, stepwise_header) << code;
        }
        // Each kind but the fresh symbols reaches codes the reader accepts,
        // and each but the writer's own reaches codes it refuses.
        for (int k = 0; k < static_cast<int>(made::fresh_symbols); ++k)
            EXPECT_GT(accepted[k], 100) << "kind " << k;
        for (int k = 1; k < static_cast<int>(made::kinds); ++k)
            EXPECT_GT(refused[k], 500) << "kind " << k;
    }
    std::printf("reader levels held against the general reader: %s\n", run.c_str());
    if (!not_run.empty())
        std::printf("reader levels this machine does not run, not tested here: %s\n", not_run.c_str());
}

// Every level writes a writer's text of every length, 0 to 73 bytes, and
// its terminator, and nothing after them (each level copies the text out in
// pieces of its own widths).
TEST(Readers, EveryLevelWritesEveryLengthAndNothingAfter)
{
    VALDRIN_SEEDED_RNG(rng);
    const cipher_params p = code_params(reading(2024, 5, 17, 13, 45, 30, 123));
    for (const reader_level &level : reader_levels()) {
        if (!level.runs())
            continue;
        SCOPED_TRACE(level.name);
        for (size_t n = 0; n <= kMaxText; ++n) {
            int read = 0;
            for (int round = 0; round < 40 && read < 8; ++round) {
                const std::string text = valdrin_test::random_text(rng, n);
                char code[kMaxCode + 1];
                // A candidate that lost a byte is no writer's code.
                if (build_code(text, p, code, sizeof code) != static_cast<ptrdiff_t>(kHeaderDigits + 3 * n))
                    continue;
                guarded out(kMaxText + 1);
                cipher_params header{};
                ASSERT_EQ(read_at_level(code, out.data(), &header, level), static_cast<ptrdiff_t>(n)) << code;
                ASSERT_EQ(std::string(out.data(), n), text) << code;
                ASSERT_EQ(out.bytes[n], '\0') << code;
                ASSERT_TRUE(out.untouched_from(n + 1)) << n << " bytes: " << code;
                ++read;
            }
            ASSERT_GT(read, 0) << "no writer's code of " << n << " bytes";
        }
    }
}

// The table of levels: fastest first, names unique and found by name, the
// portable level last and running everywhere, and the CPU's pick the first
// row that runs. The level picked by hand is the one every reading uses; a
// level that does not run cannot be picked and reads nothing.
TEST(Readers, LevelByHand)
{
    const cipher_params p = code_params(reading(2024, 5, 17, 13, 45, 30, 123));
    char code[kMaxCode + 1];
    ASSERT_EQ(build_code("ABC", p, code, sizeof code), 48);
    const std::span<const reader_level> levels = reader_levels();
    ASSERT_FALSE(levels.empty());
    EXPECT_STREQ(levels.back().name, "portable");
    EXPECT_TRUE(levels.back().runs());
    EXPECT_EQ(find_reader_level("no such level"), nullptr);
    const reader_level *first_running = nullptr;
    for (const reader_level &level : levels) {
        SCOPED_TRACE(level.name);
        EXPECT_EQ(find_reader_level(level.name), &level);
        if (first_running == nullptr && level.runs())
            first_running = &level;
        EXPECT_EQ(use_reader_level(level), level.runs());
        char text[kMaxText + 1] = "unwritten";
        cipher_params header{};
        if (level.runs()) {
            EXPECT_EQ(g_one_pass_reader.load(), level.read);
            EXPECT_EQ(read_one_pass(code, text, &header), 3);
            EXPECT_STREQ(text, "ABC");
        } else {
            EXPECT_EQ(read_at_level(code, text, &header, level), -1);
            EXPECT_STREQ(text, "unwritten");
        }
    }
    EXPECT_EQ(&fastest_reader_level(), first_running);
    ASSERT_TRUE(use_reader_level(fastest_reader_level()));
}

// The writer's loops from text bytes straight to symbols against the codec
// routines composed, which follow the running key's reference: every header
// text padded to its width and enciphered under the master parameters, the
// text under the code parameters, each cipher byte as its triplet and each
// digit as its symbol; a header text wider than its field is refused.
TEST(Writer, CandidateIsTheCodecRoutinesComposed)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = valdrin_test::random_text(rng, rng() % (kMaxText + 1));
        // Readings' parameters, then values of every width and sign.
        cipher_params p = code_params(any_reading(rng));
        if (round % 2 == 1) {
            int32_t *v[3] = {&p.key, &p.multiplier, &p.addend};
            for (int32_t *x : v)
                if (rng() % 3 == 0)
                    *x = static_cast<int32_t>(rng() % 2 == 0 ? rng() % 200000 : rng()) - (rng() % 8 == 0 ? 100000 : 0);
        }
        std::string digits;
        bool carried = true;
        const int32_t values[3] = {p.key, p.multiplier, p.addend};
        for (int f = 0; f < 3; ++f) {
            char header[12];
            const ptrdiff_t nh = pad_decimal(values[f], kFields[f].width, header, sizeof header);
            carried &= nh == static_cast<ptrdiff_t>(kFields[f].width);
            char cipher[16];
            const ptrdiff_t nc = stream_encrypt({header, static_cast<size_t>(nh)}, cipher, sizeof cipher, kMaster);
            digits += body_of({cipher, static_cast<size_t>(nc)});
        }
        char cipher[kMaxText + 1];
        const ptrdiff_t nc = stream_encrypt(text, cipher, sizeof cipher, p);
        digits += body_of({cipher, static_cast<size_t>(nc)});
        char out[kMaxCode + 1];
        const ptrdiff_t n = build_code(text, p, out, sizeof out);
        if (!carried) {
            ASSERT_EQ(n, -1) << testing::PrintToString(p);
            continue;
        }
        ASSERT_EQ(std::string(out, static_cast<size_t>(n < 0 ? 0 : n)), symbols(digits))
            << testing::PrintToString(p) << ' ' << text;
    }
}

} // namespace
