// SPDX-License-Identifier: MIT
// The exported writers under platform clocks that misbehave: see
// clock_interpose.c. ctest runs this program once for every pair of a UTC
// fault (none, standing still, whole seconds, running back, failing) and a
// monotonic fault (none, standing still, running back, failing), as
// VALDRIN_TEST_CLOCK=UTC:MONOTONIC. A text whose first byte is 1 loses it at
// every millisecond below 512, so a writer that waited for the clock to
// bring a reading that carries it would never return: the time-out shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "valdrin.h"

namespace {

const char *const kTexts[] = {"\x01",
                              "\x01"
                              "abc",
                              "\x01"
                              "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00"};

std::string utc_fault()
{
    const char *mode = std::getenv("VALDRIN_TEST_CLOCK");
    const std::string s = mode == nullptr ? "" : mode;
    return s.substr(0, s.find(':'));
}

// The reading of the UTC clock that stands still.
constexpr valdrin_time kStanding{2024, 5, 17, 13, 45, 30, 100};

TEST(FaultyClock, EncryptEnds)
{
    ASSERT_NE(std::getenv("VALDRIN_TEST_CLOCK"), nullptr) << "run by ctest with clock faults";
    const std::string utc = utc_fault();
    for (const char *text : kTexts) {
        SCOPED_TRACE(std::string(std::getenv("VALDRIN_TEST_CLOCK")) + ", " + std::to_string(std::strlen(text)) +
                     "-byte text");
        char code[VALDRIN_CODE_MAX + 1];
        std::memset(code, '#', sizeof code);
        const int n = valdrin_encrypt(text, code, sizeof code);
        if (utc == "fail") {
            EXPECT_EQ(n, VALDRIN_E_CLOCK);
            EXPECT_EQ(code[0], '#') << "written on failure";
            continue;
        }
        ASSERT_EQ(n, static_cast<int>(VALDRIN_CODE_SIZE(std::strlen(text)) - 1)) << valdrin_strerror(n);
        char back[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(valdrin_decrypt(code, back, sizeof back), static_cast<int>(std::strlen(text)));
        EXPECT_STREQ(back, text);
        if (utc == "stand") {
            // It went on from the clock's one reading as valdrin_encrypt_from does.
            char expected[VALDRIN_CODE_MAX + 1];
            ASSERT_EQ(valdrin_encrypt_from(text, &kStanding, nullptr, expected, sizeof expected), n);
            EXPECT_STREQ(code, expected);
        }
    }
}

TEST(FaultyClock, LegacyEncryptEnds)
{
    const std::string utc = utc_fault();
    for (const char *text : kTexts) {
        char code[VALDRIN_CODE_MAX + 1];
        if (utc == "fail") {
            EXPECT_EQ(cl_encrypt(text, code), nullptr);
            continue;
        }
        ASSERT_EQ(cl_encrypt(text, code), code);
        char back[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(cl_decrypt(code, back), back);
        EXPECT_STREQ(back, text);
    }
}

} // namespace
