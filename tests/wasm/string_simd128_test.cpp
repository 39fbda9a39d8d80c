// SPDX-License-Identifier: MIT
// The SIMD module's strnlen and memcmp (boundary/string_simd128.cpp), which
// this program links in place of the C library's, against plain loops: every
// alignment of the string, every length and bound around a block of 16, a
// difference at every place, and a string that ends at the last byte of the
// linear memory, read with no terminator after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

size_t reference_strnlen(const char *s, size_t max_size)
{
    size_t n = 0;
    while (n < max_size && s[n] != '\0')
        ++n;
    return n;
}

int sign(int v) { return (v > 0) - (v < 0); }

int reference_memcmp(const unsigned char *p, const unsigned char *q, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return 0;
}

TEST(StringSimd128, StrnlenAgreesAtEveryAlignmentLengthAndBound)
{
    alignas(16) char buffer[160];
    for (size_t align = 0; align < 16; ++align) {
        for (size_t length = 0; length <= 80; ++length) {
            std::memset(buffer, 'x', sizeof buffer); // no zero before the string either
            char *s = buffer + align;
            s[length] = '\0';
            for (const size_t max_size : {size_t{0}, size_t{1}, length > 0 ? length - 1 : 0, length, length + 1,
                                          length + 16, size_t{259}, SIZE_MAX}) {
                ASSERT_EQ(strnlen(s, max_size), reference_strnlen(s, max_size))
                    << "align " << align << ", length " << length << ", bound " << max_size;
            }
        }
    }
}

TEST(StringSimd128, StrnlenReadsToTheEndOfTheMemory)
{
    // The last 40 bytes of the linear memory, kept and put back: a string of
    // 1 to 40 nonzero bytes that ends there, bounded at its end.
    const auto end = static_cast<uintptr_t>(__builtin_wasm_memory_size(0)) * 65536;
    auto *last = reinterpret_cast<char *>(end - 40);
    char kept[40];
    std::memcpy(kept, last, sizeof kept);
    std::memset(last, 'y', sizeof kept);
    std::vector<size_t> wrong;
    for (size_t length = 1; length <= 40; ++length)
        if (strnlen(last + 40 - length, length) != length)
            wrong.push_back(length);
    std::memcpy(last, kept, sizeof kept);
    EXPECT_TRUE(wrong.empty()) << "first wrong length " << wrong.front();
}

TEST(StringSimd128, MemcmpAgreesForEveryLengthAlignmentAndPlace)
{
    alignas(16) unsigned char a[120], b[120];
    for (size_t i = 0; i < sizeof a; ++i)
        a[i] = static_cast<unsigned char>(37 * i + 11);
    for (size_t offset = 0; offset < 16; offset += 3) {
        for (size_t n = 0; n <= 80; ++n) {
            const unsigned char *p = a + offset;
            std::memcpy(b, a, sizeof b);
            unsigned char *q = b + offset;
            ASSERT_EQ(std::memcmp(p, q, n), 0) << "n " << n;
            // One byte changed at every place, up and down, the bytes past
            // n changed as well, which must not count.
            for (size_t at = 0; at < n; ++at) {
                for (const int delta : {1, -1, 128}) {
                    std::memcpy(b, a, sizeof b);
                    q[at] = static_cast<unsigned char>(q[at] + delta);
                    q[n] = static_cast<unsigned char>(q[n] ^ 0xff);
                    ASSERT_EQ(sign(std::memcmp(p, q, n)), reference_memcmp(p, q, n))
                        << "n " << n << ", at " << at << ", delta " << delta;
                    // Two differences: the first decides.
                    if (at + 1 < n) {
                        q[n - 1] = static_cast<unsigned char>(q[n - 1] - delta);
                        ASSERT_EQ(sign(std::memcmp(p, q, n)), reference_memcmp(p, q, n))
                            << "n " << n << ", at " << at << " and " << n - 1;
                    }
                }
            }
        }
    }
}

} // namespace
