// SPDX-License-Identifier: MIT
#include "codec.h"

#include <array>
#include <cstring>

namespace valdrin {
namespace {

// Converts between code symbols, digit text, numbers and bytes, writing into buffers the caller
// supplies. A table built at compile time from the alphabet answers every symbol lookup, and a
// compile-time check first makes sure that no symbol could claim two digits. The digits
// symbols_to_digits writes are in the form triplets_to_bytes takes. Nothing here changes shared
// state, so calls need no order.
constexpr bool alphabet_is_sound()
{
    for (int i = 0; i < 10; ++i) {
        const char c = kAlphabet[i];
        const bool punct = c >= 0x21 && c <= 0x7e && !(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') &&
                           !(c >= 'a' && c <= 'z');
        if (!punct)
            return false;
        for (int j = 0; j < i; ++j)
            if (kAlphabet[j] == c)
                return false;
    }
    return kAlphabet[10] == '\0';
}
static_assert(alphabet_is_sound(), "the alphabet must be ten distinct punctuation characters");

constexpr std::array<signed char, 256> make_digit_of()
{
    std::array<signed char, 256> t{};
    // Zero is a real digit, so the table's default zeros could not mark a foreign character.
    for (auto &d : t)
        d = -1;
    for (int i = 0; i < 10; ++i)
        t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kDigitOf = make_digit_of();

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The C locale's white space, as the standard decimal conversion skips it.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

int symbol_digit(unsigned char c) { return kDigitOf[c]; }

int32_t read_decimal(std::string_view text)
{
    size_t i = 0;
    // Nine digits reach at most 999999999, which fits int32_t; anything after the ninth character
    // is ignored, a sign or space counting towards the nine.
    const size_t n = text.size() < 9 ? text.size() : 9;
    while (i < n && is_space(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int32_t v = 0;
    while (i < n && is_digit(text[i]))
        v = v * 10 + (text[i++] - '0');
    return negative ? -v : v;
}

ptrdiff_t pad_decimal(int32_t value, unsigned width, char *out, size_t out_size)
{
    // Rendered back to front; 11 characters hold every 32-bit value.
    char digits[11];
    size_t r = 0;
    // Negating as unsigned keeps the lowest value defined: -2147483648 gives magnitude 2147483648,
    // which int32_t cannot hold.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[sizeof digits - ++r] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[sizeof digits - ++r] = '-';
    const char *text = digits + sizeof digits - r;
    const size_t pad = width > r ? width - r : 0;
    if (out_size <= pad + r)
        return -1;
    std::memset(out, '0', pad);
    std::memcpy(out + pad, text, r);
    out[pad + r] = '\0';
    return static_cast<ptrdiff_t>(pad + r);
}

ptrdiff_t triplets_to_bytes(std::string_view in, char *out, size_t out_size)
{
    const size_t n = in.size() % 3 == 0 ? in.size() : 0;
    // Room is required for every group plus the terminator, even if zero groups are later dropped.
    if (out_size <= n / 3)
        return -1;
    size_t j = 0;
    for (size_t i = 0; i < n; i += 3) {
        const char *g = in.data() + i;
        const int32_t v = is_digit(g[0]) && is_digit(g[1]) && is_digit(g[2])
                              ? (g[0] - '0') * 100 + (g[1] - '0') * 10 + (g[2] - '0')
                              : read_decimal({g, 3});
        // The mask wraps out-of-range values: "257" gives byte 1, and "-1 " gives 255.
        const auto b = static_cast<unsigned char>(v & 0xff);
        if (b != 0)
            out[j++] = static_cast<char>(b);
    }
    out[j] = '\0';
    return static_cast<ptrdiff_t>(j);
}

ptrdiff_t symbols_to_digits(std::string_view in, char *out, size_t out_size)
{
    const size_t n = in.size();
    // This precedes the size check, so empty input succeeds even with out_size 0.
    if (n == 0)
        return 0;
    if (out_size <= n)
        return -1;
    for (size_t i = 0; i < n; ++i) {
        const int d = kDigitOf[static_cast<unsigned char>(in[i])];
        out[i] = static_cast<char>('0' + (d < 0 ? 0 : d));
    }
    out[n] = '\0';
    return static_cast<ptrdiff_t>(n);
}

} // namespace valdrin
