// Small helpers shared by the tests: hex strings, guard-filled buffers and
// the seeded generator behind every property test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

#define VALDRIN_SEEDED_RNG(rng)                                                              \
    const uint64_t rng##_seed = ::valdrin_test::test_seed();                                 \
    SCOPED_TRACE("VALDRIN_SEED=" + std::to_string(rng##_seed));                              \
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

// A buffer whose every byte is a guard value, so that any byte a call writes
// where it should not shows.
constexpr unsigned char kGuard = 0xA5;
struct guarded {
    explicit guarded(size_t n) : bytes(n, static_cast<char>(kGuard)) {}
    char *data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    // Whether bytes from..end still hold the guard.
    bool untouched_from(size_t from) const
    {
        for (size_t i = from; i < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) != kGuard)
                return false;
        return true;
    }
    std::vector<char> bytes;
};

} // namespace valdrin_test
