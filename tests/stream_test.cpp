// SPDX-License-Identifier: MIT
// The feedback stream cipher: known answers in both directions, the
// equivalence of parameters equal in their low 16 bits, lost zero bytes, and
// what each direction does to the rest of its output buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "stream.h"
#include "test_support.h"
#include "support.h"

using namespace valdrin;
using valdrin_test::from_hex;
using valdrin_test::guarded;
using valdrin_test::to_hex;

namespace {

enum direction { both, encrypt, decrypt };

struct stream_vector {
    int32_t key, multiplier, addend;
    const char *plain;  // hex
    const char *cipher; // hex
    direction dir;      // which directions the row holds in
};

// Computed with a separate model of the cipher that keeps the running key as
// a signed 32-bit integer with wrapping arithmetic and an arithmetic shift.
constexpr stream_vector kVectors[] = {
    // key 0x12340042: bits 8-15 zero, so the first byte passes through unchanged
    {305397826, 48976, 24839, "5043495c56454e", "503f4bf2319e89", both},
    // the code parameters of 17 May 2024 13:45:30.123; the 32-bit running key is negative at 12 positions
    {379, 48976, 24839, "5553425c5649445f30343644265049445f43353242", "543123e0fa4621958db353593fd03a876790d2a8fb",
     both},
    // the row before with every member moved by a multiple of 2^16 (+7, -3, -2 times)
    {459131, -147632, -106233, "5553425c5649445f30343644265049445f43353242",
     "543123e0fa4621958db353593fd03a876790d2a8fb", both},
    // negative key 379 - 65536, multiplier and addend moved by 1000 * 2^16: the same output again
    {-65157, 65584976, -65511161, "5553425c5649445f30343644265049445f43353242",
     "543123e0fa4621958db353593fd03a876790d2a8fb", both},
    // key 0x7fffff00 and a large multiplier: the 32-bit running key is negative at positions 1, 3, 5, 6, 11
    {2147483392, 1103515245, 12345, "414350495c504e5030413038", "bebbc125ac5f53c5b143daac", both},
    // every member 0x7fffffff
    {2147483647, 2147483647, 2147483647, "4849445c5649445f30343545265049445f30374135",
     "b7b644a3a9b6bba0cfcbcabad9afb6bba0cfc8beca", both},
    // the low 16 bits of the row before, 0xffff each: the same output
    {65535, 65535, 65535, "4849445c5649445f30343545265049445f30374135", "b7b644a3a9b6bba0cfcbcabad9afb6bba0cfc8beca",
     both},
    // bytes 0x80 to 0xFF under the code parameters of 17 May 2024 23:59:59.999, none lost
    {999, 55796, 46328,
     "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf"
     "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
     "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "8345c172caa65a659c23e5360c2caa1f0269c30f9b6b52a4dea7427885aedb7990fa6c184eecab106f8735b62fe762ff"
     "d322526f2fecc07fd8814d5d75a1da4d86986fc668f5bc9847d2683752cc62ed0d696397a15f7c59a286a86282aa4c54"
     "a01a9e41f774c9ed1e8f46c9db2b41536e29472e7d9f1afaf5508d4c9bbd61b3",
     both},
    // by hand: keystream 0x12 on 'h', then multiplier 0 and addend 0 make the running key 0
    {0x1234, 0, 0, "68656c6c6f", "7a656c6c6f", both},
    // by hand: multiplier 1, addend 256 step the keystream 5, 6, 7 as each cipher byte is 4
    {0x0500, 1, 256, "010203", "040404", both},
    // the master parameters of the default build on the key header text "379"
    {55838, 65279, 50502, "333739", "e9d4f7", both},
    // the empty input gives the empty output
    {379, 48976, 24839, "", "", both},
    // every byte equals its keystream byte: encryption writes the empty string
    {999, 55796, 46328, "033c8b7d418ef242", "", encrypt},
    // byte 3 (0x68) equals its keystream byte and is left out; the later bytes still follow from it
    {379, 48976, 24839, "4142436845464748", "4032efc794d376", encrypt},
    // "ABC\0EFGH" enciphered: byte 3 deciphers to 0 and is left out, the later ones come back right
    {379, 48976, 24839, "41424345464748", "4032ef687f6da07a", decrypt},
};

void PrintTo(const stream_vector &v, std::ostream *os)
{
    *os << '{' << v.key << ", " << v.multiplier << ", " << v.addend << ", \"" << v.plain << "\"}";
}

std::vector<stream_vector> rows_holding(direction unwanted)
{
    std::vector<stream_vector> out;
    for (const stream_vector &v : kVectors)
        if (v.dir != unwanted)
            out.push_back(v);
    return out;
}

class StreamEncrypt : public testing::TestWithParam<stream_vector> { };
class StreamDecrypt : public testing::TestWithParam<stream_vector> { };

TEST_P(StreamEncrypt, Known)
{
    const stream_vector &v = GetParam();
    const std::string plain = from_hex(v.plain);
    char out[300];
    const ptrdiff_t n = stream_encrypt(plain, out, sizeof out, {v.key, v.multiplier, v.addend});
    ASSERT_GE(n, 0);
    EXPECT_EQ(to_hex(std::string(out, static_cast<size_t>(n))), v.cipher);
    EXPECT_EQ(out[n], '\0');
}

TEST_P(StreamDecrypt, Known)
{
    const stream_vector &v = GetParam();
    const std::string cipher = from_hex(v.cipher);
    char out[300];
    const ptrdiff_t n = stream_decrypt(cipher, out, sizeof out, {v.key, v.multiplier, v.addend});
    ASSERT_GE(n, 0);
    EXPECT_EQ(to_hex(std::string(out, static_cast<size_t>(n))), v.plain);
    EXPECT_EQ(out[n], '\0');
}

// Rows whose encryption lost a byte have no decryption that gives them back,
// and a plain text with a zero byte has no encryption.
std::string row_name(const testing::TestParamInfo<stream_vector> &info) { return "row" + std::to_string(info.index); }
INSTANTIATE_TEST_SUITE_P(Vectors, StreamEncrypt, testing::ValuesIn(rows_holding(decrypt)), row_name);
INSTANTIATE_TEST_SUITE_P(Vectors, StreamDecrypt, testing::ValuesIn(rows_holding(encrypt)), row_name);

// Bits 8 to 15 of the key are the first keystream byte: when they are zero
// the first byte passes through in both directions, whatever the other bits.
TEST(Stream, KeyWithZeroSecondByteLeavesFirstByte)
{
    for (const int32_t key : {0, 0x42, 0xff, 0x12340000, -0x10000, INT32_MIN, INT32_MIN | 0x7f})
        for (int b = 1; b < 256; ++b) {
            const std::string in(1, static_cast<char>(b));
            char out[2];
            ASSERT_EQ(stream_encrypt(in, out, sizeof out, {key, 48976, 24839}), 1);
            EXPECT_EQ(static_cast<unsigned char>(out[0]), b) << "key " << key;
            ASSERT_EQ(stream_decrypt(in, out, sizeof out, {key, 48976, 24839}), 1);
            EXPECT_EQ(static_cast<unsigned char>(out[0]), b) << "key " << key;
        }
}

// Parameters that agree in their low 16 bits give the same output, both ways.
TEST(Stream, OnlyLow16BitsCount)
{
    VALDRIN_SEEDED_RNG(rng);
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int32_t> shift(-32768, 32767);
    for (int round = 0; round < 2000; ++round) {
        const cipher_params p{any(rng), any(rng), any(rng)};
        // Wrap through unsigned arithmetic: a multiple of 2^16 added modulo 2^32.
        auto moved = [&](int32_t v) {
            return static_cast<int32_t>(static_cast<uint32_t>(v) + (static_cast<uint32_t>(shift(rng)) << 16));
        };
        const cipher_params q{moved(p.key), moved(p.multiplier), moved(p.addend)};
        const std::string in = valdrin_test::random_text(rng, 1 + rng() % 80);
        char a[100], b[100];
        const ptrdiff_t na = stream_encrypt(in, a, sizeof a, p);
        ASSERT_EQ(stream_encrypt(in, b, sizeof b, q), na);
        ASSERT_EQ(std::string(a, static_cast<size_t>(na)), std::string(b, static_cast<size_t>(na)));
        const ptrdiff_t da = stream_decrypt(in, a, sizeof a, p);
        ASSERT_EQ(stream_decrypt(in, b, sizeof b, q), da);
        ASSERT_EQ(std::string(a, static_cast<size_t>(da)), std::string(b, static_cast<size_t>(da)));
    }
}

// A text that lost nothing comes back exactly; one that lost bytes comes back
// shorter than it was.
TEST(Stream, RoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    int whole = 0, shortened = 0;
    for (int round = 0; round < 20000; ++round) {
        const cipher_params p{static_cast<int32_t>(rng()), static_cast<int32_t>(rng()), static_cast<int32_t>(rng())};
        const std::string text = valdrin_test::random_text(rng, rng() % 260);
        char cipher[300], plain[300];
        const ptrdiff_t n = stream_encrypt(text, cipher, sizeof cipher, p);
        ASSERT_GE(n, 0);
        ASSERT_LE(static_cast<size_t>(n), text.size());
        ASSERT_EQ(std::strlen(cipher), static_cast<size_t>(n));
        const ptrdiff_t m = stream_decrypt({cipher, static_cast<size_t>(n)}, plain, sizeof plain, p);
        if (static_cast<size_t>(n) == text.size()) {
            ++whole;
            ASSERT_EQ(std::string(plain, static_cast<size_t>(m)), text);
        } else {
            ++shortened;
            ASSERT_LT(static_cast<size_t>(m), text.size());
        }
    }
    // Both kinds of text occur: about one byte in 256 is lost.
    EXPECT_GT(whole, 0);
    EXPECT_GT(shortened, 0);
}

// Encryption clears the first n bytes of its output, so a shortened cipher
// text is followed by zeros up to the input's length; bytes from n + 1 on
// keep their values.
TEST(Stream, EncryptClearsInputLength)
{
    const std::string plain = from_hex("033c8b7d418ef242"); // all lost under these parameters
    guarded out(32);
    ASSERT_EQ(stream_encrypt(plain, out.data(), out.size(), {999, 55796, 46328}), 0);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(out.bytes[i], '\0') << "byte " << i;
    EXPECT_TRUE(out.untouched_from(plain.size()));

    const std::string one_lost = from_hex("4142436845464748");
    guarded out2(32);
    ASSERT_EQ(stream_encrypt(one_lost, out2.data(), out2.size(), {379, 48976, 24839}), 7);
    EXPECT_EQ(out2.bytes[7], '\0');
    EXPECT_TRUE(out2.untouched_from(8));
}

TEST(Stream, EmptyInputWritesOnlyTheTerminator)
{
    guarded out(8);
    EXPECT_EQ(stream_encrypt("", out.data(), out.size(), {379, 48976, 24839}), 0);
    EXPECT_EQ(out.bytes[0], '\0');
    EXPECT_TRUE(out.untouched_from(1));
    guarded out2(8);
    EXPECT_EQ(stream_decrypt("", out2.data(), out2.size(), {379, 48976, 24839}), 0);
    EXPECT_EQ(out2.bytes[0], '\0');
    EXPECT_TRUE(out2.untouched_from(1));
}

// Decryption writes the text and its terminator and nothing else, even when
// it dropped a zero byte and the text is shorter than the input.
TEST(Stream, DecryptLeavesBytesAfterTerminator)
{
    const std::string cipher = from_hex("4032ef687f6da07a");
    guarded out(32);
    ASSERT_EQ(stream_decrypt(cipher, out.data(), out.size(), {379, 48976, 24839}), 7);
    EXPECT_EQ(std::string(out.data(), 7), "ABCEFGH");
    EXPECT_EQ(out.bytes[7], '\0');
    EXPECT_TRUE(out.untouched_from(8));
}

// The output holds the input's length and a terminator; one byte less is
// refused before anything is written.
TEST(Stream, Capacity)
{
    const std::string text = "PCI\\VEN_8086";
    for (auto fn : {stream_encrypt, stream_decrypt}) {
        guarded small(text.size());
        EXPECT_EQ(fn(text, small.data(), small.size(), {379, 48976, 24839}), -1);
        EXPECT_TRUE(small.untouched_from(0));
        guarded exact(text.size() + 1);
        EXPECT_GE(fn(text, exact.data(), exact.size(), {379, 48976, 24839}), 0);
        guarded none(0);
        EXPECT_EQ(fn("", none.data(), 0, {379, 48976, 24839}), -1);
    }
}

} // namespace
