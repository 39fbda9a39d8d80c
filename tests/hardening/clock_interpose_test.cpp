// SPDX-License-Identifier: MIT
// The exported writers under a platform clock that never brings a reading
// that carries the text: see clock_interpose.c. "\x01abc" loses its first
// byte at every millisecond below 512, so without the writer's patience each
// call below would never return. ctest runs this program once per fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "valdrin.h"

namespace {

const char *const kTexts[] = {
    "\x01"
    "abc",
    "\x01"
    "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00"};

TEST(FaultyClock, EncryptEnds)
{
    ASSERT_NE(std::getenv("VALDRIN_TEST_CLOCK"), nullptr) << "run by ctest with a clock fault";
    for (const char *text : kTexts) {
        char code[VALDRIN_CODE_MAX + 1];
        const int n = valdrin_encrypt(text, code, sizeof code);
        ASSERT_EQ(n, static_cast<int>(VALDRIN_CODE_SIZE(std::strlen(text)) - 1)) << valdrin_strerror(n);
        char back[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(valdrin_decrypt(code, back, sizeof back), static_cast<int>(std::strlen(text)));
        EXPECT_STREQ(back, text);
    }
}

TEST(FaultyClock, LegacyEncryptEnds)
{
    for (const char *text : kTexts) {
        char code[VALDRIN_CODE_MAX + 1];
        ASSERT_EQ(cl_encrypt(text, code), code);
        char back[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(cl_decrypt(code, back), back);
        EXPECT_STREQ(back, text);
    }
}

} // namespace
