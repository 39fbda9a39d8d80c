// SPDX-License-Identifier: MIT
// The master parameters: no key field ever loses a byte, so the writer never
// has to retry on account of the code key. The default parameters also keep
// every multiplier text 0..99999 and every addend text 2816..46328 whole.
#include <gtest/gtest.h>

#include "code.h"
#include "codec.h"
#include "test_support.h"

using namespace valdrin;

namespace {

// Whether the header text of value at width loses a byte under the master
// parameters: a character that equals its keystream byte.
bool loses_a_byte(int32_t value, unsigned width)
{
    char text[12], cipher[12];
    const ptrdiff_t n = pad_decimal(value, width, text, sizeof text);
    EXPECT_EQ(n, static_cast<ptrdiff_t>(width));
    return stream_encrypt({text, static_cast<size_t>(n)}, cipher, sizeof cipher, kMaster) != n;
}

TEST(Master, WithinSixteenBits)
{
    for (int32_t v : {kMaster.key, kMaster.multiplier, kMaster.addend}) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 65535);
    }
}

TEST(Master, NoKeyFieldLosesAByte)
{
    for (int32_t key = kKeyMin; key <= kKeyMax; ++key)
        EXPECT_FALSE(loses_a_byte(key, 3)) << "code key " << key;
}

bool default_master() { return kMaster == cipher_params{55838, 65279, 50502}; }

TEST(Master, NoMultiplierFieldLosesAByte)
{
    if (!default_master())
        GTEST_SKIP() << "holds for the default master parameters";
    int lost = 0;
    for (int32_t m = kMultiplierMin; m <= kMultiplierMax; ++m)
        if (loses_a_byte(m, 5) && ++lost <= 10)
            ADD_FAILURE() << "code multiplier " << m;
    EXPECT_EQ(lost, 0);
}

TEST(Master, NoAddendFieldLosesAByte)
{
    if (!default_master())
        GTEST_SKIP() << "holds for the default master parameters";
    int lost = 0;
    for (int32_t a = kAddendMin; a <= kAddendMax; ++a)
        if (loses_a_byte(a, 5) && ++lost <= 10)
            ADD_FAILURE() << "code addend " << a;
    EXPECT_EQ(lost, 0);
}

} // namespace
