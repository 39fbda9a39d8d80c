// SPDX-License-Identifier: MIT
// A MinGW host linked the ordinary way, against the import library
// libvaldrin.dll.a and the public header: every call, the class's copy
// assignment included, must resolve to VALDRIN.dll.
#include <gtest/gtest.h>

#include <cstring>

#include "valdrin.h"

TEST(ImportLibrary, CopyAssignmentReturnsTheLeftOperand)
{
    CVALDRIN a, b;
    EXPECT_EQ(&(a = b), &a);
    EXPECT_EQ(&(b = a), &b);
    EXPECT_EQ(&(a = a), &a);
}

TEST(ImportLibrary, LegacyAndSizedCallsRoundTrip)
{
    const char text[] = "USB\\VID_046D&PID_C52B\xe9\xff";
    char code[VALDRIN_CODE_MAX + 1], back[VALDRIN_TEXT_MAX + 1];
    ASSERT_EQ(cl_encrypt(text, code), code);
    EXPECT_EQ(std::strlen(code), 39 + 3 * std::strlen(text));
    ASSERT_EQ(cl_decrypt(code, back), back);
    EXPECT_STREQ(back, text);

    const int n = valdrin_encrypt(text, code, sizeof code);
    ASSERT_EQ(n, static_cast<int>(39 + 3 * std::strlen(text))) << valdrin_strerror(n);
    EXPECT_EQ(valdrin_decrypt(code, back, sizeof back), static_cast<int>(std::strlen(text)));
    EXPECT_STREQ(back, text);
    EXPECT_STRNE(valdrin_strerror(VALDRIN_E_BUFFER), "");
}
