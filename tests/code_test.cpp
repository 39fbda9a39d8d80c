// Code strings: the code parameters of a clock reading, the reader and the
// writer, the verification loop under scripted clocks, and the checked
// reader's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "code.h"
#include "codec.h"
#include "support.h"

using namespace valdrin;
using valdrin_test::guarded;

namespace valdrin {
void PrintTo(const cipher_params &p, std::ostream *os)
{
    *os << '{' << p.key << ", " << p.multiplier << ", " << p.addend << '}';
}
} // namespace valdrin

namespace {

bool default_settings()
{
    return std::string_view(kAlphabet) == "_.:+-/=@~]" && kMaster == cipher_params{55838, 65279, 50502};
}

bool is_leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned month_days(unsigned year, unsigned month)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// One millisecond later, carrying into the calendar.
void tick(utc_reading &t)
{
    if (++t.millisecond < 1000) return;
    t.millisecond = 0;
    if (++t.second < 60) return;
    t.second = 0;
    if (++t.minute < 60) return;
    t.minute = 0;
    if (++t.hour < 24) return;
    t.hour = 0;
    if (++t.day <= month_days(t.year, t.month)) return;
    t.day = 1;
    if (++t.month <= 12) return;
    t.month = 1;
    ++t.year;
}

// A clock that starts at a given reading, gives each reading `repeat` times
// (a clock that stands still between reads), then moves on one millisecond.
// It fails after max_reads readings, so a loop that never ends shows as a
// failure instead of a hang.
struct scripted_clock {
    utc_reading next;
    int repeat = 1;
    int max_reads = 200000;
    int reads = 0;
    utc_reading last{};

    static bool read(void *context, utc_reading *now)
    {
        auto *c = static_cast<scripted_clock *>(context);
        if (c->reads >= c->max_reads)
            return false;
        *now = c->last = c->next;
        if (++c->reads % c->repeat == 0)
            tick(c->next);
        return true;
    }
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

// From the derivation rules: K = ms (+256 below 256), M = ((year - 1900) * 12
// + month) * 30 + day + 11K, A = (hour * 23 + minute) * 60 + second + 11K;
// M outside 0..99999 carried modulo 65536.
const params_row kParamsRows[] = {
    {reading(2024, 5, 17, 13, 45, 30, 123), {379, 48976, 24839}},
    {reading(2024, 5, 17, 0, 0, 0, 0), {256, 47623, 2816}},
    {reading(2024, 5, 17, 23, 59, 59, 999), {999, 55796, 46328}},
    {reading(1900, 1, 1, 0, 5, 0, 300), {300, 3331, 3600}},       // addend below 10000
    {reading(1892, 2, 4, 0, 0, 0, 0), {256, 0, 2816}},            // the first reading with M = 0
    {reading(1892, 2, 3, 23, 59, 59, 999), {999, 8172, 46328}},   // the day before, but a large key
    {reading(1892, 2, 3, 0, 0, 0, 0), {256, 65535, 2816}},        // M = -1, carried as 65535
    {reading(2147, 2, 28, 23, 59, 59, 999), {999, 99997, 46328}}, // the last day every key fits
    {reading(2147, 3, 1, 0, 0, 0, 0), {256, 91827, 2816}},        // a small key still fits
    {reading(2147, 3, 1, 0, 0, 0, 999), {999, 34464, 10989}},     // M = 100000, carried as 34464
    {reading(2169, 11, 13, 0, 0, 0, 0), {256, 99999, 2816}},      // the last reading with M <= 99999
    {reading(2169, 11, 14, 0, 0, 0, 0), {256, 34464, 2816}},      // M = 100000
    {reading(1601, 1, 1, 0, 0, 0, 0), {256, 26279, 2816}},        // M = -104793
    {reading(30827, 12, 31, 23, 59, 59, 999), {999, 4876, 46328}}, // M = 10425100
};

TEST(CodeParams, Table)
{
    for (const params_row &r : kParamsRows) {
        const cipher_params p = code_params(r.t);
        EXPECT_EQ(p, r.p) << r.t.year << '-' << r.t.month << '-' << r.t.day << ' ' << r.t.hour << ':'
                          << r.t.minute << ':' << r.t.second << '.' << r.t.millisecond << " gave " << p.key
                          << ' ' << p.multiplier << ' ' << p.addend;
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
    int pairs = 0;
    for (unsigned year : {1999u, 2024u, 2100u})
        for (unsigned month = 1; month <= 12; ++month) {
            if (month_days(year, month) != 31)
                continue;
            const unsigned ny = month == 12 ? year + 1 : year, nm = month == 12 ? 1 : month + 1;
            for (unsigned ms : {0u, 379u, 999u}) {
                EXPECT_EQ(code_params(reading(year, month, 31, 13, 45, 30, ms)),
                          code_params(reading(ny, nm, 1, 13, 45, 30, ms)))
                    << year << '-' << month;
                ++pairs;
            }
        }
    EXPECT_EQ(pairs, 3 * 7 * 3);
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
        const int32_t key = ms < 256 ? static_cast<int32_t>(ms) + 256 : static_cast<int32_t>(ms);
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
    {"4849445c5649445f303435452650494" "45f30374135", reading(2147, 3, 1, 0, 0, 0, 999),
     "::@:_~://:++:./://:/::..:+/:_]:+=:-+::._@/.]._==.@-_=+:-+.]-:_/.+/__@_=:.@~:._:__./]_:=.~::_=_/~:.=:.+"},
    // the same text at a multiplier of -104793, carried as 26279
    {"4849445c5649445f303435452650494" "45f30374135", reading(1601, 1, 1, 0, 0, 0, 0),
     ":+::_]:-]:+::._:/::-.:_=:+-:_~:+=:/+:+]_@+.]__~]._@_//:_/_=.:/:_~]:_._-/..-_]-_--.~/_++_=]_--.+@_+-.]-"},
    // "PCI\VEN_8086&DEV_15B8" loses a body byte at this reading
    {"5043495c56454e5f3830383626444556" "5f31354238", reading(2024, 5, 17, 13, 45, 30, 123), nullptr},
    // "USB\VID_046D&PID_C52B" likewise
    {"5553425c5649445f30343644265049445f43353242", reading(2024, 5, 17, 0, 0, 0, 0), nullptr},
};

TEST(Writer, KnownCodes)
{
    if (!default_settings())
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
        ASSERT_EQ(build_code("", p, hdr, sizeof hdr) >= 9, true);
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
            scripted_clock clock{reading(1893 + rng() % 254, 1 + rng() % 12, 1 + rng() % 28, rng() % 24,
                                         rng() % 60, rng() % 60, rng() % 1000)};
            char out[kMaxCode + 1];
            const ptrdiff_t len = encrypt_code(text, out, scripted_clock::read, &clock);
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

// Every year the clock can report ends the loop, and its codes decode; a
// multiplier outside 0..99999 travels modulo 65536.
TEST(Writer, EveryYearTerminates)
{
    VALDRIN_SEEDED_RNG(rng);
    const std::string long_text = valdrin_test::random_text(rng, kMaxText);
    for (unsigned year = 1601; year <= 30827; ++year) {
        const utc_reading starts[] = {
            reading(year, 1, 1, 0, 0, 0, 0),
            reading(year, 12, 31, 23, 59, 58, 999),
            reading(year, 1 + rng() % 12, 1 + rng() % 28, rng() % 24, rng() % 60, rng() % 60, rng() % 1000),
        };
        for (const utc_reading &start : starts) {
            const std::string text = start.month == 1 ? std::string() : long_text;
            scripted_clock clock{start};
            clock.max_reads = 20000;
            char out[kMaxCode + 1];
            const ptrdiff_t len = encrypt_code(text, out, scripted_clock::read, &clock);
            ASSERT_EQ(len, static_cast<ptrdiff_t>(39 + 3 * text.size())) << "year " << year;
            ASSERT_EQ(read_text(out), text) << "year " << year;
            cipher_params header;
            char back[kMaxText + 1];
            ASSERT_EQ(check_code(out, back, &header), static_cast<ptrdiff_t>(text.size())) << "year " << year;
            ASSERT_EQ(header, code_params(clock.last)) << "year " << year;
        }
    }
}

// A clock that stands still gives the same failing candidate; the loop reads
// it again until it moves, and ends with the code of the first reading that
// carries the text.
TEST(Writer, StalledClock)
{
    // "\x01" is never carried below millisecond 512: the first keystream byte is 1.
    unsigned carried_at = 512;
    char direct[kMaxCode + 1];
    while (attempt_code("\x01", code_params(reading(2024, 5, 17, 13, 45, 30, carried_at)), direct) < 0)
        ++carried_at;
    scripted_clock clock{reading(2024, 5, 17, 13, 45, 30, 511)};
    clock.repeat = 1000;
    char out[kMaxCode + 1];
    ASSERT_EQ(encrypt_code("\x01", out, scripted_clock::read, &clock), 42);
    EXPECT_EQ(clock.last.millisecond, carried_at);
    // Each standing reading was read 1000 times, and the passing one once.
    EXPECT_EQ(clock.reads, static_cast<int>(1000 * (carried_at - 511) + 1));
    EXPECT_STREQ(out, direct);
}

TEST(Writer, ClockFailure)
{
    scripted_clock clock{reading(2024, 5, 17, 13, 45, 30, 0)};
    clock.max_reads = 0;
    guarded out(kMaxCode + 1);
    EXPECT_EQ(encrypt_code("abc", out.data(), scripted_clock::read, &clock), -1);
    EXPECT_TRUE(out.untouched_from(0));
}

TEST(Writer, TooLongText)
{
    const std::string text(kMaxText + 1, 'a');
    scripted_clock clock{reading(2024, 5, 17, 13, 45, 30, 0)};
    guarded out(300);
    EXPECT_EQ(encrypt_code(text, out.data(), scripted_clock::read, &clock), -1);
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

// 39 symbols have no body; 40, 41 and 259 have a body whose digit count is
// no multiple of three. Lengths outside 39..259 give the empty text too.
TEST(Reader, LengthsWithoutText)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n = 0; n <= 300; ++n) {
        const bool empty = n < 39 || n > 259 || (n - 39) % 3 != 0;
        for (int round = 0; round < 50; ++round) {
            const std::string code = random_symbols(rng, n);
            guarded text(kMaxText + 1);
            const size_t len = read_code(code, text.data());
            ASSERT_EQ(text.bytes[len], '\0');
            ASSERT_TRUE(text.untouched_from(len + 1));
            if (empty)
                ASSERT_EQ(len, 0u) << n << " symbols: " << code;
            else
                ASSERT_LE(len, (n - 39) / 3) << n << " symbols: " << code;
        }
    }
}

// A code less its last symbol has a body of 3n - 1 digits: the empty text,
// not the text less its last byte.
TEST(Reader, TruncatedCodeGivesEmptyText)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 500; ++round) {
        const std::string text = valdrin_test::random_text(rng, 1 + rng() % kMaxText);
        scripted_clock clock{reading(2024, 5, 17, rng() % 24, rng() % 60, rng() % 60, rng() % 1000)};
        char out[kMaxCode + 1];
        const ptrdiff_t n = encrypt_code(text, out, scripted_clock::read, &clock);
        ASSERT_GT(n, 39);
        EXPECT_EQ(read_text({out, static_cast<size_t>(n) - 1}), "");
        EXPECT_EQ(read_text({out, static_cast<size_t>(n) - 3}), text.substr(0, text.size() - 1));
    }
}

// Two codes made with equal code parameters differ only in their bodies;
// swapping the bodies swaps the texts.
TEST(Reader, BodySwap)
{
    VALDRIN_SEEDED_RNG(rng);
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
        const std::string swapped_a = std::string(ca, 39) + (cb + 39);
        const std::string swapped_b = std::string(cb, 39) + (ca + 39);
        EXPECT_EQ(read_text(swapped_a), b);
        EXPECT_EQ(read_text(swapped_b), a);
    }
}

// The reader writes the text and its terminator, nothing after them.
TEST(Reader, LeavesBytesAfterText)
{
    const std::string code = ":++:..://:+-:_]::-:++::@:+-:_]::]::]:_~_=-:_/_/=.]__+=:--:--:-=.@=.+=:-@::=";
    if (!default_settings())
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

// Whatever the checked reader accepts, it reads as the legacy reader does.
// Codes with a sound header and changed body symbols are accepted often
// enough to show it.
TEST(Checked, AgreesWithLegacyReader)
{
    VALDRIN_SEEDED_RNG(rng);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = valdrin_test::random_text(rng, 1 + rng() % kMaxText);
        const cipher_params p = code_params(reading(2024, 5, 17, rng() % 24, rng() % 60, rng() % 60, rng() % 1000));
        char code[kMaxCode + 1];
        const ptrdiff_t n = attempt_code(text, p, code);
        if (n < 0)
            continue;
        std::string changed(code, static_cast<size_t>(n));
        for (int k = 0; k < 3; ++k)
            changed[static_cast<size_t>(rng() % changed.size())] = kAlphabet[rng() % 10];
        char checked[kMaxText + 1];
        const ptrdiff_t c = check_code(changed, checked, nullptr);
        if (c < 0) {
            ++refused;
            continue;
        }
        ++accepted;
        ASSERT_EQ(std::string(checked, static_cast<size_t>(c)), read_text(changed)) << changed;
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

} // namespace
