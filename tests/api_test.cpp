// The exported interface, through the shared library: round trips, the
// checked calls' statuses and capacities, the legacy pair's contract on the
// host's buffers, and the clock's independence of the time zone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "support.h"
#include "valdrin.h"

using valdrin_test::guarded;

namespace {

constexpr char kDefaultAlphabet[] = "_.:+-/=@~]";

// Whether the library was built with the default alphabet and master
// parameters, for which the literal codes below hold: the header of the
// empty text at 17 May 2024 13:45:30.123 is a fingerprint of both.
bool default_settings()
{
    const valdrin_time t{2024, 5, 17, 13, 45, 30, 123};
    char code[VALDRIN_CODE_MAX + 1];
    return valdrin_encrypt_at("", &t, code, sizeof code) == 39 &&
           std::strcmp(code, ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=") == 0;
}

std::string decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    const int n = valdrin_decrypt(code.c_str(), text, sizeof text);
    return n < 0 ? "<" + std::string(valdrin_strerror(n)) + ">" : std::string(text, static_cast<size_t>(n));
}

std::string legacy_decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    EXPECT_EQ(cl_decrypt(code.c_str(), text), text);
    return text;
}

std::string random_symbols(std::mt19937_64 &rng, size_t n)
{
    std::string s(n, '\0');
    for (char &c : s)
        c = kDefaultAlphabet[rng() % 10];
    return s;
}

// ---- round trips

// Every length 0..73, bytes 1..255, through both writers and both readers.
TEST(Api, RoundTripEveryLength)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n = 0; n <= VALDRIN_TEXT_MAX; ++n)
        for (int round = 0; round < 20; ++round) {
            const std::string text = valdrin_test::random_text(rng, n);
            char code[VALDRIN_CODE_MAX + 1], back[VALDRIN_TEXT_MAX + 1];
            ASSERT_EQ(valdrin_encrypt(text.c_str(), code, sizeof code), static_cast<int>(39 + 3 * n));
            ASSERT_EQ(valdrin_decrypt(code, back, sizeof back), static_cast<int>(n));
            ASSERT_EQ(back, text);
            ASSERT_EQ(cl_decrypt(code, back), back);
            ASSERT_EQ(back, text);
            ASSERT_EQ(cl_encrypt(text.c_str(), code), code);
            ASSERT_EQ(std::strlen(code), 39 + 3 * n);
            ASSERT_EQ(legacy_decrypt(code), text);
            ASSERT_EQ(decrypt(code), text);
        }
}

TEST(Api, HighBytesComeBack)
{
    std::string text;
    for (int b = 128; b < 128 + VALDRIN_TEXT_MAX; ++b)
        text.push_back(static_cast<char>(b));
    char code[VALDRIN_CODE_MAX + 1];
    ASSERT_EQ(cl_encrypt(text.c_str(), code), code);
    EXPECT_EQ(legacy_decrypt(code), text);
    EXPECT_EQ(decrypt(code), text);
}

// The same text at the same reading gives the same code; texts carried at
// readings with equal code parameters share the header, and swapping bodies
// swaps texts.
TEST(Api, EncryptAtIsReproducible)
{
    VALDRIN_SEEDED_RNG(rng);
    int swapped = 0;
    for (int round = 0; round < 500; ++round) {
        const auto ms = static_cast<unsigned short>(rng() % 256);
        const valdrin_time t1{2023, 12, 31, 23, 59, 59, ms};
        const valdrin_time t2{2024, 1, 1, 23, 59, 59, static_cast<unsigned short>(ms + 256)};
        const std::string a = valdrin_test::random_text(rng, rng() % 74);
        const std::string b = valdrin_test::random_text(rng, rng() % 74);
        char ca[VALDRIN_CODE_MAX + 1], ca2[VALDRIN_CODE_MAX + 1], cb[VALDRIN_CODE_MAX + 1];
        const int na = valdrin_encrypt_at(a.c_str(), &t1, ca, sizeof ca);
        ASSERT_EQ(valdrin_encrypt_at(a.c_str(), &t1, ca2, sizeof ca2), na);
        const int nb = valdrin_encrypt_at(b.c_str(), &t2, cb, sizeof cb);
        if (na < 0) {
            EXPECT_EQ(na, VALDRIN_E_NOT_CARRIED);
            continue;
        }
        EXPECT_STREQ(ca, ca2);
        if (nb < 0)
            continue;
        ++swapped;
        EXPECT_EQ(std::string(ca, 39), std::string(cb, 39));
        valdrin_params pa, pb;
        ASSERT_EQ(valdrin_inspect(ca, &pa), VALDRIN_OK);
        ASSERT_EQ(valdrin_inspect(cb, &pb), VALDRIN_OK);
        EXPECT_EQ(pa.key, pb.key);
        EXPECT_EQ(pa.multiplier, pb.multiplier);
        EXPECT_EQ(pa.addend, pb.addend);
        EXPECT_EQ(decrypt(std::string(ca, 39) + (cb + 39)), b);
        EXPECT_EQ(decrypt(std::string(cb, 39) + (ca + 39)), a);
    }
    EXPECT_GT(swapped, 100);
}

struct clock_row {
    valdrin_time t;
    int key, multiplier, addend;
};

TEST(Api, InspectReadsTheClockParameters)
{
    const clock_row rows[] = {
        {{2024, 5, 17, 13, 45, 30, 123}, 379, 48976, 24839},
        {{2024, 5, 17, 0, 0, 0, 0}, 256, 47623, 2816},
        {{2024, 5, 17, 23, 59, 59, 999}, 999, 55796, 46328},
        {{1900, 1, 1, 0, 5, 0, 300}, 300, 3331, 3600},       // addend written "03600"
        {{2147, 3, 1, 0, 0, 0, 999}, 999, 34464, 10989},     // multiplier 100000, carried modulo 65536
        {{1601, 1, 1, 0, 0, 0, 0}, 256, 26279, 2816},        // multiplier -104793
    };
    for (const clock_row &r : rows) {
        char code[VALDRIN_CODE_MAX + 1];
        // The empty text and "x" are carried at all of these readings, unless
        // the header itself loses a byte; one of the two shows the header.
        int n = valdrin_encrypt_at("", &r.t, code, sizeof code);
        if (n < 0)
            n = valdrin_encrypt_at("x", &r.t, code, sizeof code);
        ASSERT_GE(n, 39) << r.key;
        valdrin_params p;
        ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
        EXPECT_EQ(p.key, r.key);
        EXPECT_EQ(p.multiplier, r.multiplier);
        EXPECT_EQ(p.addend, r.addend);
    }
}

// A text starting with the first keystream byte, bits 8-15 of the key, is
// never carried: 1 for milliseconds 0..511, 2 for 512..767, 3 for 768..999.
TEST(Api, FirstByteBands)
{
    for (unsigned short ms = 0; ms < 1000; ++ms) {
        const valdrin_time t{2024, 5, 17, 13, 45, 30, ms};
        const char band = ms < 512 ? 1 : ms < 768 ? 2 : 3;
        char header[VALDRIN_CODE_MAX + 1];
        const bool header_carried = valdrin_encrypt_at("", &t, header, sizeof header) == 39;
        for (char first = 1; first <= 3; ++first) {
            const char text[] = {first, 'A', 'B', '\0'};
            const char one[] = {first, '\0'};
            guarded out(VALDRIN_CODE_MAX + 1);
            if (first == band) {
                EXPECT_EQ(valdrin_encrypt_at(text, &t, out.data(), out.size()), VALDRIN_E_NOT_CARRIED) << ms;
                EXPECT_EQ(valdrin_encrypt_at(one, &t, out.data(), out.size()), VALDRIN_E_NOT_CARRIED) << ms;
                EXPECT_TRUE(out.untouched_from(0));
            } else {
                EXPECT_EQ(valdrin_encrypt_at(one, &t, out.data(), out.size()) == 42, header_carried) << ms;
            }
        }
    }
}

// ---- code strings no writer makes

TEST(Api, LengthsWithoutText)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n : {0u, 1u, 38u, 39u, 40u, 41u, 44u, 257u, 259u, 260u, 400u}) {
        for (int round = 0; round < 100; ++round) {
            const std::string code = random_symbols(rng, n);
            EXPECT_EQ(legacy_decrypt(code), "") << n << " symbols";
            if (n != 39) {
                guarded out(VALDRIN_TEXT_MAX + 1);
                EXPECT_EQ(valdrin_decrypt(code.c_str(), out.data(), out.size()), VALDRIN_E_CODE_LENGTH) << n;
                EXPECT_TRUE(out.untouched_from(0));
            }
        }
    }
}

TEST(Api, TruncatedCode)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 200; ++round) {
        const std::string text = valdrin_test::random_text(rng, 1 + rng() % VALDRIN_TEXT_MAX);
        char code[VALDRIN_CODE_MAX + 1];
        ASSERT_GT(valdrin_encrypt(text.c_str(), code, sizeof code), 39);
        const std::string cut(code, std::strlen(code) - 1);
        EXPECT_EQ(legacy_decrypt(cut), "");
        EXPECT_EQ(decrypt(cut), std::string("<") + valdrin_strerror(VALDRIN_E_CODE_LENGTH) + ">");
    }
}

struct refused_row {
    const char *why;
    const char *code;
    int status;       // valdrin_decrypt
    int inspect;      // valdrin_inspect
    const char *text; // cl_decrypt, hex
};

// Made from "ABC" at 17 May 2024 13:45:30.123 by a separate model of the
// format, each with one field changed.
const refused_row kRefused[] = {
    {"as written", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_OK, VALDRIN_OK, "414243"},
    {"key text 255", ":+::_]:/_:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER,
     "40f7ff"},
    {"addend text 02815", ":++:.::-@:+~:+_://:+~:+-:+-:_~:+=:/+:+=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER,
     "412893"},
    {"key triplet 000", "___:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER,
     "400766"},
    {"body triplet 000", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-___:+]", VALDRIN_E_BODY, VALDRIN_OK, "419f"},
    {"body triplet 300", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-+__:+]", VALDRIN_E_BODY, VALDRIN_OK,
     "415cdf"},
    {"body deciphering to a zero byte", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=__._/_:+]", VALDRIN_E_BODY,
     VALDRIN_OK, "690a"},
    {"a letter in the body", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=A=-_/_:+]", VALDRIN_E_SYMBOL,
     VALDRIN_E_SYMBOL, "414243"},
    {"a space in the header", " ++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_SYMBOL,
     VALDRIN_E_SYMBOL, "400766"},
    {"one symbol short", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+", VALDRIN_E_CODE_LENGTH,
     VALDRIN_E_CODE_LENGTH, ""},
    {"empty", "", VALDRIN_E_CODE_LENGTH, VALDRIN_E_CODE_LENGTH, ""},
};

TEST(Api, RefusedCodes)
{
    if (!default_settings())
        GTEST_SKIP() << "the codes hold for the default alphabet and master parameters";
    for (const refused_row &r : kRefused) {
        guarded out(VALDRIN_TEXT_MAX + 1);
        const int n = valdrin_decrypt(r.code, out.data(), out.size());
        if (r.status == VALDRIN_OK) {
            EXPECT_EQ(n, 3) << r.why;
        } else {
            EXPECT_EQ(n, r.status) << r.why;
            EXPECT_TRUE(out.untouched_from(0)) << r.why;
        }
        valdrin_params p{-1, -1, -1};
        EXPECT_EQ(valdrin_inspect(r.code, &p), r.inspect) << r.why;
        if (r.inspect == VALDRIN_OK) {
            EXPECT_EQ(p.key, 379);
            EXPECT_EQ(p.multiplier, 48976);
            EXPECT_EQ(p.addend, 24839);
        } else {
            EXPECT_EQ(p.key, -1) << r.why;
        }
        EXPECT_EQ(valdrin_test::to_hex(legacy_decrypt(r.code)), r.text) << r.why;
    }
}

// ---- statuses, capacities and untouched buffers

TEST(Api, NullArguments)
{
    const valdrin_time t{2024, 5, 17, 13, 45, 30, 123};
    guarded out(300);
    valdrin_params p;
    EXPECT_EQ(valdrin_encrypt(nullptr, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt("abc", nullptr, 300), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at(nullptr, &t, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at("abc", nullptr, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at("abc", &t, nullptr, 300), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_decrypt(nullptr, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_decrypt(":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=", nullptr, 74), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_inspect(nullptr, &p), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_inspect(":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=", nullptr), VALDRIN_E_NULL);
    EXPECT_EQ(cl_encrypt(nullptr, out.data()), nullptr);
    EXPECT_EQ(cl_encrypt("abc", nullptr), nullptr);
    EXPECT_EQ(cl_decrypt(nullptr, out.data()), nullptr);
    EXPECT_EQ(cl_decrypt(":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=", nullptr), nullptr);
    EXPECT_TRUE(out.untouched_from(0));
}

TEST(Api, TextTooLong)
{
    const valdrin_time t{2024, 5, 17, 13, 45, 30, 123};
    // 74 bytes with no terminator: the length check must stop reading there.
    std::vector<char> text(VALDRIN_TEXT_MAX + 1, 'a');
    guarded out(400);
    EXPECT_EQ(valdrin_encrypt(text.data(), out.data(), out.size()), VALDRIN_E_TEXT_LENGTH);
    EXPECT_EQ(valdrin_encrypt_at(text.data(), &t, out.data(), out.size()), VALDRIN_E_TEXT_LENGTH);
    EXPECT_EQ(cl_encrypt(text.data(), out.data()), nullptr);
    EXPECT_TRUE(out.untouched_from(0));
    text.back() = '\0'; // 73 bytes are carried
    EXPECT_EQ(valdrin_encrypt(text.data(), out.data(), out.size()), VALDRIN_CODE_MAX);
    EXPECT_TRUE(out.untouched_from(VALDRIN_CODE_MAX + 1));
}

// A code with no terminator within the longest length each reader takes is
// refused without reading past it.
TEST(Api, UnterminatedCode)
{
    std::vector<char> code(VALDRIN_CODE_MAX + 1, '_');
    guarded out(VALDRIN_TEXT_MAX + 1);
    EXPECT_EQ(valdrin_decrypt(code.data(), out.data(), out.size()), VALDRIN_E_CODE_LENGTH);
    valdrin_params p;
    EXPECT_EQ(valdrin_inspect(code.data(), &p), VALDRIN_E_CODE_LENGTH);
    std::vector<char> longer(VALDRIN_CODE_INPUT_MAX + 1, '_');
    EXPECT_EQ(cl_decrypt(longer.data(), out.data()), out.data());
    EXPECT_EQ(out.bytes[0], '\0');
    EXPECT_TRUE(out.untouched_from(1));
}

// Exactly enough room works; one byte less is E_BUFFER with nothing written
// at all.
TEST(Api, Capacity)
{
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n : {0u, 1u, 2u, 20u, 72u, 73u}) {
        const std::string text = valdrin_test::random_text(rng, n, 'a', 'z');
        const size_t need = VALDRIN_CODE_SIZE(n);
        ASSERT_EQ(need, 39 + 3 * n + 1);
        guarded exact(need), small(need - 1);
        ASSERT_EQ(valdrin_encrypt(text.c_str(), exact.data(), exact.size()), static_cast<int>(need - 1));
        EXPECT_EQ(valdrin_encrypt(text.c_str(), small.data(), small.size()), VALDRIN_E_BUFFER);
        EXPECT_TRUE(small.untouched_from(0));

        // encrypt_at: find a reading that carries the text, then try it short.
        valdrin_time t{2024, 5, 17, 13, 45, 30, 0};
        guarded exact_at(need), small_at(need - 1);
        while (valdrin_encrypt_at(text.c_str(), &t, exact_at.data(), exact_at.size()) < 0)
            ++t.millisecond;
        EXPECT_EQ(valdrin_encrypt_at(text.c_str(), &t, small_at.data(), small_at.size()), VALDRIN_E_BUFFER);
        EXPECT_TRUE(small_at.untouched_from(0));

        guarded text_exact(n + 1), text_small(n + 1);
        EXPECT_EQ(valdrin_decrypt(exact.data(), text_exact.data(), text_exact.size()), static_cast<int>(n));
        EXPECT_EQ(std::string(text_exact.data()), text);
        EXPECT_EQ(valdrin_decrypt(exact.data(), text_small.data(), n), VALDRIN_E_BUFFER);
        EXPECT_TRUE(text_small.untouched_from(0));
    }
    guarded none(1);
    EXPECT_EQ(valdrin_encrypt("", none.data(), 0), VALDRIN_E_BUFFER);
    EXPECT_EQ(valdrin_decrypt(":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=", none.data(), 0), VALDRIN_E_BUFFER);
    EXPECT_TRUE(none.untouched_from(0));
}

TEST(Api, NoCalendarTime)
{
    const valdrin_time bad[] = {
        {2024, 13, 1, 0, 0, 0, 0},  {2024, 0, 1, 0, 0, 0, 0},    {2024, 4, 31, 0, 0, 0, 0},
        {2023, 2, 29, 0, 0, 0, 0},  {1900, 2, 29, 0, 0, 0, 0},   {2024, 5, 0, 0, 0, 0, 0},
        {2024, 5, 17, 24, 0, 0, 0}, {2024, 5, 17, 0, 60, 0, 0},  {2024, 5, 17, 0, 0, 60, 0},
        {2024, 5, 17, 0, 0, 0, 1000}, {1600, 12, 31, 23, 59, 59, 999}, {30828, 1, 1, 0, 0, 0, 0},
    };
    for (const valdrin_time &t : bad) {
        guarded out(VALDRIN_CODE_MAX + 1);
        EXPECT_EQ(valdrin_encrypt_at("abc", &t, out.data(), out.size()), VALDRIN_E_CLOCK)
            << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':' << t.second
            << '.' << t.millisecond;
        EXPECT_TRUE(out.untouched_from(0));
    }
    // Leap days that exist, and the ends of the clock's range.
    const valdrin_time good[] = {
        {2024, 2, 29, 12, 0, 0, 0}, {2000, 2, 29, 12, 0, 0, 0}, {1601, 1, 1, 0, 0, 0, 0},
        {30827, 12, 31, 23, 59, 59, 999},
    };
    for (const valdrin_time &t : good) {
        char out[VALDRIN_CODE_MAX + 1];
        const int n = valdrin_encrypt_at("abc", &t, out, sizeof out);
        EXPECT_TRUE(n == 48 || n == VALDRIN_E_NOT_CARRIED) << t.year << '-' << t.month << '-' << t.day;
    }
}

TEST(Api, StrerrorNamesEveryStatus)
{
    std::set<std::string> seen;
    for (int status = VALDRIN_OK; status >= VALDRIN_E_NOT_CARRIED; --status) {
        const char *s = valdrin_strerror(status);
        ASSERT_NE(s, nullptr) << status;
        EXPECT_GT(std::strlen(s), 5u) << status;
        EXPECT_TRUE(seen.insert(s).second) << status << " repeats \"" << s << '"';
    }
    for (int status : {1, -10, 100, INT_MIN, INT_MAX}) {
        const char *s = valdrin_strerror(status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(seen.count(s), 0u) << status << " reads as a known status";
    }
}

TEST(Api, StatusValuesNeverChange)
{
    EXPECT_EQ(VALDRIN_OK, 0);
    EXPECT_EQ(VALDRIN_E_NULL, -1);
    EXPECT_EQ(VALDRIN_E_TEXT_LENGTH, -2);
    EXPECT_EQ(VALDRIN_E_BUFFER, -3);
    EXPECT_EQ(VALDRIN_E_CODE_LENGTH, -4);
    EXPECT_EQ(VALDRIN_E_SYMBOL, -5);
    EXPECT_EQ(VALDRIN_E_HEADER, -6);
    EXPECT_EQ(VALDRIN_E_BODY, -7);
    EXPECT_EQ(VALDRIN_E_CLOCK, -8);
    EXPECT_EQ(VALDRIN_E_NOT_CARRIED, -9);
    EXPECT_EQ(VALDRIN_TEXT_MAX, 73);
    EXPECT_EQ(VALDRIN_CODE_MAX, 258);
}

// Every call writes its result and terminator and nothing after them.
TEST(Api, BytesAfterTheResultStay)
{
    const std::string text = "USB\\VID_046D&PID_C52B";
    const size_t len = 39 + 3 * text.size();
    guarded a(300), b(300), c(300), d(100), e(100);
    ASSERT_EQ(cl_encrypt(text.c_str(), a.data()), a.data());
    EXPECT_EQ(std::strlen(a.data()), len);
    EXPECT_TRUE(a.untouched_from(len + 1));
    ASSERT_EQ(valdrin_encrypt(text.c_str(), b.data(), b.size()), static_cast<int>(len));
    EXPECT_TRUE(b.untouched_from(len + 1));
    valdrin_time t{2024, 5, 17, 13, 45, 30, 0};
    while (valdrin_encrypt_at(text.c_str(), &t, c.data(), c.size()) < 0)
        ++t.millisecond;
    EXPECT_TRUE(c.untouched_from(len + 1));
    ASSERT_EQ(cl_decrypt(a.data(), d.data()), d.data());
    EXPECT_EQ(std::string(d.data()), text);
    EXPECT_TRUE(d.untouched_from(text.size() + 1));
    ASSERT_EQ(valdrin_decrypt(b.data(), e.data(), e.size()), static_cast<int>(text.size()));
    EXPECT_TRUE(e.untouched_from(text.size() + 1));
    // The empty text from a 259-symbol code: only the terminator.
    guarded f(100);
    ASSERT_EQ(cl_decrypt(std::string(259, '.').c_str(), f.data()), f.data());
    EXPECT_EQ(f.bytes[0], '\0');
    EXPECT_TRUE(f.untouched_from(1));
}

// One buffer may be both arguments: the result is what two buffers give.
TEST(Api, OneBufferForBoth)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 200; ++round) {
        const std::string text = valdrin_test::random_text(rng, rng() % (VALDRIN_TEXT_MAX + 1));
        char buf[VALDRIN_CODE_MAX + 1];

        std::memcpy(buf, text.c_str(), text.size() + 1);
        ASSERT_EQ(cl_encrypt(buf, buf), buf);
        const std::string code = buf;
        ASSERT_EQ(code.size(), 39 + 3 * text.size());
        ASSERT_EQ(cl_decrypt(buf, buf), buf);
        ASSERT_EQ(std::string(buf), text);

        std::memcpy(buf, text.c_str(), text.size() + 1);
        ASSERT_EQ(valdrin_encrypt(buf, buf, sizeof buf), static_cast<int>(code.size()));
        ASSERT_EQ(valdrin_decrypt(buf, buf, sizeof buf), static_cast<int>(text.size()));
        ASSERT_EQ(std::string(buf), text);

        valdrin_time t{2024, 5, 17, 13, 45, 30, static_cast<unsigned short>(rng() % 1000)};
        char separate[VALDRIN_CODE_MAX + 1];
        int n;
        while ((n = valdrin_encrypt_at(text.c_str(), &t, separate, sizeof separate)) < 0)
            t.millisecond = static_cast<unsigned short>((t.millisecond + 1) % 1000);
        std::memcpy(buf, text.c_str(), text.size() + 1);
        ASSERT_EQ(valdrin_encrypt_at(buf, &t, buf, sizeof buf), n);
        ASSERT_STREQ(buf, separate);
    }
}

// ---- the clock follows UTC

#ifndef _WIN32
int code_key(int ms) { return ms < 256 ? ms + 256 : ms; }

TEST(Api, TimeZoneChangesNothing)
{
    const char *zones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30", "<+1345>-13:45,M9.5.0/2:45,M4.1.0/3:45",
                           "<-12>12", "<+14>-14", "CET-1CEST,M3.5.0,M10.5.0/3"};
    const char *saved = std::getenv("TZ");
    const std::string saved_tz = saved != nullptr ? saved : "";
    for (const char *zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (int round = 0; round < 20; ++round) {
            timespec ts0, ts1;
            clock_gettime(CLOCK_REALTIME, &ts0);
            char code[VALDRIN_CODE_MAX + 1];
            const int n = round % 2 == 0 ? valdrin_encrypt("PCI\\VEN_8086&DEV_15B8", code, sizeof code)
                                         : (cl_encrypt("PCI\\VEN_8086&DEV_15B8", code) != nullptr ? 102 : -1);
            clock_gettime(CLOCK_REALTIME, &ts1);
            ASSERT_EQ(n, 102) << zone;
            EXPECT_EQ(decrypt(code), "PCI\\VEN_8086&DEV_15B8") << zone;
            valdrin_params p;
            ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
            // The reading lies between the two UTC readings around the call.
            bool found = false;
            for (long long msec = ts0.tv_sec * 1000LL + ts0.tv_nsec / 1000000;
                 !found && msec <= ts1.tv_sec * 1000LL + ts1.tv_nsec / 1000000; ++msec) {
                const time_t sec = static_cast<time_t>(msec / 1000);
                std::tm u;
                gmtime_r(&sec, &u);
                const int k = code_key(static_cast<int>(msec % 1000));
                const int m = ((u.tm_year + 1900 - 1900) * 12 + u.tm_mon + 1) * 30 + u.tm_mday + 11 * k;
                const int a = (u.tm_hour * 23 + u.tm_min) * 60 + (u.tm_sec > 59 ? 59 : u.tm_sec) + 11 * k;
                found = p.key == k && p.multiplier == m && p.addend == a;
            }
            EXPECT_TRUE(found) << zone << ": header " << p.key << ' ' << p.multiplier << ' ' << p.addend;
        }
    }
    if (saved != nullptr)
        setenv("TZ", saved_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

TEST(Api, ClassCopiesNothing)
{
    CVALDRIN a, b;
    CVALDRIN &r = (a = b);
    EXPECT_EQ(&r, &a);
    EXPECT_EQ(sizeof(CVALDRIN), 1u);
}

} // namespace
