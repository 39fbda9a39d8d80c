// SPDX-License-Identifier: MIT
// The exported interface, through the shared library: round trips, the
// checked calls' statuses and capacities, the legacy pair's contract on the
// host's buffers, and the clock's independence of the time zone.
#include <gtest/gtest.h>

#include <chrono>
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

// The status values and bounds are part of the interface and never change.
static_assert(VALDRIN_OK == 0 && VALDRIN_E_NULL == -1 && VALDRIN_E_TEXT_LENGTH == -2 && VALDRIN_E_BUFFER == -3 &&
              VALDRIN_E_CODE_LENGTH == -4 && VALDRIN_E_SYMBOL == -5 && VALDRIN_E_HEADER == -6 && VALDRIN_E_BODY == -7 &&
              VALDRIN_E_CLOCK == -8 && VALDRIN_E_NOT_CARRIED == -9 && VALDRIN_E_TIME_TEXT == -10);
static_assert(VALDRIN_FIELD_NONE == 0 && VALDRIN_FIELD_KEY == 1 && VALDRIN_FIELD_MULTIPLIER == 2 &&
              VALDRIN_FIELD_ADDEND == 3 && VALDRIN_FIELD_BODY == 4);
static_assert(VALDRIN_TEXT_MAX == 73 && VALDRIN_CODE_MAX == 258 && VALDRIN_CODE_INPUT_MAX == 259);
static_assert(VALDRIN_CODE_SIZE(0) == 40 && VALDRIN_CODE_SIZE(VALDRIN_TEXT_MAX) == VALDRIN_CODE_MAX + 1);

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

// ---- code strings no writer makes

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
    {"key text 255", ":+::_]:/_:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER, "40f7ff"},
    {"addend text 02815", ":++:.::-@:+~:+_://:+~:+-:+-:_~:+=:/+:+=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER,
     "412893"},
    {"key triplet 000", "___:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_HEADER, VALDRIN_E_HEADER,
     "400766"},
    {"body triplet 000", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-___:+]", VALDRIN_E_BODY, VALDRIN_OK, "419f"},
    {"body triplet 300", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-+__:+]", VALDRIN_E_BODY, VALDRIN_OK, "415cdf"},
    {"body deciphering to a zero byte", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=__._/_:+]", VALDRIN_E_BODY, VALDRIN_OK,
     "690a"},
    {"a letter in the body", ":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=A=-_/_:+]", VALDRIN_E_SYMBOL, VALDRIN_E_SYMBOL,
     "414243"},
    {"a space in the header", " ++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=_=-_/_:+]", VALDRIN_E_SYMBOL, VALDRIN_E_SYMBOL,
     "400766"},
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

        // The legacy reader writes its text and terminator and nothing after,
        // also where the checked reading gives up partway through the body.
        guarded legacy(VALDRIN_TEXT_MAX + 1);
        ASSERT_EQ(cl_decrypt(r.code, legacy.data()), legacy.data());
        EXPECT_TRUE(legacy.untouched_from(std::strlen(legacy.data()) + 1)) << r.why;
        // A refused code in the buffer meant for its text stays as it was.
        if (r.status != VALDRIN_OK) {
            char shared[VALDRIN_CODE_MAX + 1];
            ASSERT_LT(std::strlen(r.code), sizeof shared);
            std::memcpy(shared, r.code, std::strlen(r.code) + 1);
            EXPECT_EQ(valdrin_decrypt(shared, shared, sizeof shared), r.status) << r.why;
            EXPECT_STREQ(shared, r.code) << r.why;
        }
    }
}

// ---- statuses, capacities and untouched buffers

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

// Which readings are calendar times is the calendar's table (reading_test);
// here, that the writer at a reading refuses one with E_CLOCK and writes
// nothing, and takes the ends of the range.
TEST(Api, NoCalendarTime)
{
    const valdrin_time bad[] = {{1900, 2, 29, 0, 0, 0, 0}, {2024, 5, 17, 0, 0, 60, 0}, {30828, 1, 1, 0, 0, 0, 0}};
    for (const valdrin_time &t : bad) {
        guarded out(VALDRIN_CODE_MAX + 1);
        EXPECT_EQ(valdrin_encrypt_at("abc", &t, out.data(), out.size()), VALDRIN_E_CLOCK) << t.year;
        EXPECT_TRUE(out.untouched_from(0));
    }
    const valdrin_time ends[] = {{1601, 1, 1, 0, 0, 0, 0}, {30827, 12, 31, 23, 59, 59, 999}};
    for (const valdrin_time &t : ends) {
        char out[VALDRIN_CODE_MAX + 1];
        EXPECT_EQ(valdrin_encrypt_at("", &t, out, sizeof out), 39) << t.year;
    }
}

TEST(Api, StrerrorNamesEveryStatus)
{
    std::set<std::string> seen;
    for (int status = VALDRIN_OK; status >= VALDRIN_E_ARGUMENT; --status) {
        const char *s = valdrin_strerror(status);
        ASSERT_NE(s, nullptr) << status;
        EXPECT_GT(std::strlen(s), 5u) << status;
        EXPECT_TRUE(seen.insert(s).second) << status << " repeats \"" << s << '"';
    }
    for (int status : {1, VALDRIN_E_ARGUMENT - 1, 100, INT_MIN, INT_MAX}) {
        const char *s = valdrin_strerror(status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(seen.count(s), 0u) << status << " reads as a known status";
    }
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
// Milliseconds since 1970 of a reading, in the POSIX count.
long long unix_ms(const valdrin_time &t)
{
    using namespace std::chrono;
    const sys_days day{year{t.year} / month{t.month} / std::chrono::day{t.day}};
    const auto at = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
    return time_point_cast<milliseconds>(at).time_since_epoch().count();
}

long long unix_ms(const timespec &ts) { return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000; }

// The code a writer makes now was made at a reading between the UTC
// readings taken around the call, whatever the local time zone.
TEST(Api, TimeZoneChangesNothing)
{
    const char *zones[] = {
        "UTC0",     "EST5EDT,M3.2.0,M11.1.0",    "<+0530>-5:30", "<+1345>-13:45,M9.5.0/2:45,M4.1.0/3:45", "<-12>12",
        "<+14>-14", "CET-1CEST,M3.5.0,M10.5.0/3"};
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
            // Readings centuries away that carry the multiplier modulo
            // 65536 are among them too.
            const int count = valdrin_readings(&p, nullptr, 0);
            ASSERT_GT(count, 0) << zone;
            std::vector<valdrin_time> made(static_cast<size_t>(count));
            ASSERT_EQ(valdrin_readings(&p, made.data(), made.size()), count);
            bool found = false;
            for (const valdrin_time &t : made)
                found = found || (unix_ms(t) >= unix_ms(ts0) && unix_ms(t) <= unix_ms(ts1));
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

static_assert(sizeof(CVALDRIN) == 1, "the class holds no state");

TEST(Api, ClassCopiesNothing)
{
    CVALDRIN a, b;
    CVALDRIN &r = (a = b);
    EXPECT_EQ(&r, &a);
}

} // namespace
