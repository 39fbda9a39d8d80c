// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <array>
#include <cstring>

namespace valdrin {
namespace {

// The digits of byte v start at index 3 * v, zero-padded: 207 puts '2', '0', '7' at 621 to 623.
constexpr std::array<char, 256 * 3> make_triplets()
{
    std::array<char, 256 * 3> t{};
    for (size_t v = 0; v < 256; ++v) {
        t[3 * v] = static_cast<char>('0' + v / 100);
        t[3 * v + 1] = static_cast<char>('0' + v / 10 % 10);
        t[3 * v + 2] = static_cast<char>('0' + v % 10);
    }
    return t;
}
constexpr auto kTriplets = make_triplets();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

ptrdiff_t stream_encrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    return run_stream<true>(in, out, out_size, p);
}

ptrdiff_t bytes_to_triplets(std::string_view in, char *out, size_t out_size)
{
    // Dividing the room, not multiplying n, keeps the check from overflowing: for two bytes, size
    // 7 gives 6 / 3 = 2 and passes, size 6 gives 5 / 3 = 1 and fails. Testing for 0 first keeps
    // out_size - 1 from wrapping.
    const size_t n = in.size();
    // 3n digits and the terminating zero.
    if (out_size == 0 || (out_size - 1) / 3 < n)
        return -1;
    // Back to front, so that in and out may share a buffer.
    for (size_t i = n; i-- > 0;)
        std::memcpy(out + 3 * i, &kTriplets[3 * static_cast<unsigned char>(in[i])], 3);
    out[3 * n] = '\0';
    return static_cast<ptrdiff_t>(3 * n);
}

bool triplets_valid(std::string_view in)
{
    // An empty input is valid: the loop below never runs.
    if (in.size() % 3 != 0)
        return false;
    for (size_t i = 0; i < in.size(); i += 3) {
        const char *g = in.data() + i;
        if (!is_digit(g[0]) || !is_digit(g[1]) || !is_digit(g[2]))
            return false;
        // Three digits can reach 999, so "256" is refused here, as is "000".
        const int v = (g[0] - '0') * 100 + (g[1] - '0') * 10 + (g[2] - '0');
        if (v < 1 || v > 255)
            return false;
    }
    return true;
}

ptrdiff_t digits_to_symbols(std::string_view in, char *out, size_t out_size)
{
    const size_t n = in.size();
    if (n == 0)
        return 0;
    if (out_size <= n)
        return -1;
    // Checked in full before the first write, so a refused input leaves out untouched and
    // kAlphabet is indexed only by 0 to 9.
    for (char c : in)
        if (!is_digit(c))
            return -1;
    for (size_t i = 0; i < n; ++i)
        out[i] = kAlphabet[in[i] - '0'];
    out[n] = '\0';
    return static_cast<ptrdiff_t>(n);
}

} // namespace valdrin
