// SPDX-License-Identifier: MIT
// Small helpers shared by the tests: hex strings, guard-filled buffers, the
// seeded generator behind every property test, and the reader of the tests'
// table files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace valdrin_vectors {
struct row;
} // namespace valdrin_vectors

namespace valdrin_test {

// "5043" -> "PC". The tables write bytes as hex so that 0x80..0xFF and
// control bytes read plainly.
inline std::string from_hex(const char *hex)
{
    std::string out;
    for (const char *p = hex; p[0] != '\0' && p[1] != '\0'; p += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    return out;
}

inline std::string to_hex(const std::string &bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// The seed of every generated input: VALDRIN_SEED when set, otherwise a fixed
// default, so a failing run can be repeated exactly. Printed by each test that
// uses it.
inline uint64_t test_seed()
{
    const char *env = std::getenv("VALDRIN_SEED");
    const uint64_t seed = env != nullptr && *env != '\0' ? std::strtoull(env, nullptr, 10) : 20240517u;
    std::printf("[   seed   ] VALDRIN_SEED=%llu\n", static_cast<unsigned long long>(seed));
    return seed;
}

#define VALDRIN_SEEDED_RNG(rng)                               \
  const uint64_t rng##_seed = ::valdrin_test::test_seed();    \
  SCOPED_TRACE("VALDRIN_SEED=" + std::to_string(rng##_seed)); \
  std::mt19937_64 rng(rng##_seed)

// A text of n bytes drawn from lo..hi (never 0). n has the generator's type,
// so that rng() % k passes without a narrowing where size_t has 32 bits.
inline std::string random_text(std::mt19937_64 &rng, uint64_t n, int lo = 1, int hi = 255)
{
    std::uniform_int_distribution<int> byte(lo, hi);
    std::string s(static_cast<size_t>(n), '\0');
    for (char &c : s)
        c = static_cast<char>(byte(rng));
    return s;
}

// A heap block of exactly n bytes, every byte a guard value: a byte a call
// writes where it should not shows, and under AddressSanitizer or valgrind
// so does a read or a write one byte past the block.
constexpr unsigned char kGuard = 0xA5;
struct guarded {
    explicit guarded(size_t n) : bytes(new char[n]), n_(n) { std::memset(bytes.get(), kGuard, n); }
    // A block holding s and its terminating zero; without the terminator the
    // block ends with the last byte of s, so a read that looks for a zero
    // runs off its end.
    static guarded holding(std::string_view s, bool terminated = true)
    {
        guarded g(s.size() + (terminated ? 1 : 0));
        if (!s.empty())
            std::memcpy(g.data(), s.data(), s.size());
        if (terminated)
            g.bytes[s.size()] = '\0';
        return g;
    }
    char *data() { return bytes.get(); }
    size_t size() const { return n_; }
    // Whether bytes from..end still hold the guard.
    bool untouched_from(size_t from) const
    {
        for (size_t i = from; i < n_; ++i)
            if (static_cast<unsigned char>(bytes[i]) != kGuard)
                return false;
        return true;
    }
    std::unique_ptr<char[]> bytes;

private:
    size_t n_;
};

// A table file of the tests (tests/vectors.txt, tests/wording.txt), read
// from the path in the environment variable env when that is set and not
// empty, otherwise from fallback. Its first row names the build settings
// the table holds for (alphabet, master key, multiplier and addend), and
// *this_build says whether they are this build's, so that a test skips a
// table made for others. A file that cannot be read, holds no rows or does
// not begin with a well-formed settings row fails, naming the file.
// Defined in tests/support.cpp, which a test that reads a table compiles
// with tests/vectors.cpp.
testing::AssertionResult read_table(const char *env, const char *fallback, std::vector<valdrin_vectors::row> *rows,
                                    bool *this_build);

} // namespace valdrin_test
