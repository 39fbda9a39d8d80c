// SPDX-License-Identifier: MIT
// The parts every level of the one-pass reader is made of, for the level
// files alone. They have internal linkage: each level's file compiles its
// own copy, for its own instruction set, so no level's code stands in for
// another's at link time.
//
// Reading a writer's code fast, in three parts: every group to its cipher
// byte (a level's groups function, read_groups here), the header from those
// bytes (header_value), and the body's key stream (decipher_body), or the
// same eight bytes at a time in lanes.h. one_pass joins them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "code.h"
#include "codec.h"
#include "one_pass/one_pass.h"

namespace valdrin {
namespace {

// Reading a code string a writer made goes straight from symbols to cipher
// bytes: a group of three symbols is looked up as hundreds, tens and ones and
// summed. The tables carry kForeign for a character outside the alphabet; a
// sum holds at most 999 below kForeign, so one range test over the sums also
// finds a foreign symbol.
constexpr uint32_t kForeign = 1u << 16;

struct symbol_tables {
    uint32_t hundreds[256], tens[256], ones[256];
};

constexpr symbol_tables make_symbol_tables()
{
    symbol_tables t{};
    for (int c = 0; c < 256; ++c)
        t.hundreds[c] = t.tens[c] = t.ones[c] = kForeign;
    for (uint32_t d = 0; d < 10; ++d) {
        const auto c = static_cast<unsigned char>(kAlphabet[d]);
        t.hundreds[c] = 100 * d;
        t.tens[c] = 10 * d;
        t.ones[c] = d;
    }
    return t;
}
constexpr symbol_tables kSymbols = make_symbol_tables();

// A cipher byte for each group, and room for the eight-byte blocks of
// decipher_body to run past the last one, and for the AVX-512 level's
// 16-byte stores to run past the end of that block.
constexpr size_t kBlock = 8;
using cipher_bytes = uint8_t[kMaxCode / 3 + 2 * kBlock];
// The header's cipher bytes, rounded up to one 16-byte store.
constexpr size_t kHeaderBlock = 16;
static_assert(kHeaderDigits / 3 <= kHeaderBlock && kHeaderBlock <= kHeaderDigits / 3 + kBlock);

// The cipher byte of one group of three symbols: a table each for hundreds,
// tens and ones, summed. The tables carry kForeign for a character outside
// the alphabet, so one range test over the sums also finds a foreign symbol.
inline uint32_t group_sum(const unsigned char *t)
{
    return kSymbols.hundreds[t[0]] + kSymbols.tens[t[1]] + kSymbols.ones[t[2]];
}

// Every group of code to its cipher byte in c, one at a time, and the
// header's cipher bytes again in head (16 bytes, the last 3 unspecified). c's
// bytes before the body are unspecified, and zeros follow the body at least
// to the end of its last block of kBlock. False unless every symbol is in the
// alphabet and every group is 001..255.
inline bool read_groups(std::string_view code, uint8_t *c, uint8_t *head)
{
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t groups = code.size() / 3;
    std::memset(c + groups, 0, kBlock);
    // sum | (sum - 1) stays below 256 exactly for sums 1 to 255, so OR-ing
    // it over the groups checks them all.
    uint32_t sums = 0;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t sum = group_sum(s + 3 * g);
        sums |= sum | (sum - 1);
        c[g] = static_cast<uint8_t>(sum);
    }
    std::memcpy(head, c, kHeaderBlock);
    return sums <= 255;
}

// One header field's value from its cipher bytes, under the master
// parameters; bad is set unless every deciphered character is a digit. The
// loop mirrors run_stream<false> over the field's bytes, a zero byte counting
// as a non-digit; held against it by Readers.OnePassAgreesWithGeneral.
// Inlined and unrolled, the three fields' chains of dependent steps overlap.
template <size_t Width> [[gnu::always_inline]] inline int32_t header_value(const uint8_t *bytes, bool *bad)
{
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    uint32_t value = 0; // unsigned: a garbled field must not overflow
    bool off = false;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const uint8_t c = bytes[i];
        const uint32_t digit = static_cast<uint8_t>(c ^ keystream_byte(r)) - uint32_t{'0'};
        off |= digit >= 10;
        value = value * 10 + digit;
        r = step(r, c);
    }
    *bad |= off;
    return off ? 0 : static_cast<int32_t>(value);
}

// The body's n cipher bytes c (followed by kBlock readable and writable
// bytes) deciphered into text, with its terminating zero; false when a text
// byte is 0, and then text is left as it was. c is overwritten. The loop
// mirrors run_stream<false> over the body; held against it by
// Readers.OnePassAgreesWithGeneral.
[[gnu::always_inline]] inline bool decipher_body(uint8_t *c, size_t n, cipher_params p, char *text)
{
    const key_step step(p);
    // Two bytes a step: the second byte's key comes off the chain, and the
    // chain itself takes one advance of two bytes. The text goes over the
    // cipher bytes, which are read before they are overwritten.
    const key_advance<2> two(step);
    uint32_t r = first_key(p);
    auto *plain = reinterpret_cast<char *>(c);
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t pair[2] = {c[i], c[i + 1]};
        plain[i] = static_cast<char>(pair[0] ^ keystream_byte(r));
        plain[i + 1] = static_cast<char>(pair[1] ^ keystream_byte(step(r, pair[0])));
        r = two(r, two.bytes_term(pair));
    }
    if (i < n)
        plain[i] = static_cast<char>(c[i] ^ keystream_byte(r));
    if (std::memchr(plain, 0, n) != nullptr)
        return false;
    std::memcpy(text, plain, n);
    text[n] = '\0';
    return true;
}

// The header and the body one byte at a time.
struct scalar_key {
    template <size_t Width> [[gnu::always_inline]] static int32_t field(const uint8_t *bytes, bool *bad)
    {
        return header_value<Width>(bytes, bad);
    }
    [[gnu::always_inline]] static bool body(uint8_t *c, size_t n, cipher_params p, char *text)
    {
        return decipher_body(c, n, p, text);
    }
};

// Header field F's value from the header's cipher bytes.
template <class Key, size_t F> [[gnu::always_inline]] inline int32_t field_of(const uint8_t *head, bool *bad)
{
    constexpr header_field f = kFields[F];
    static_assert(f.start % 3 == 0 && f.digits == 3 * f.width && f.width <= kBlock);
    return Key::template field<f.width>(head + f.start / 3, bad);
}

// The three header fields' values from the header's cipher bytes: each
// with the Key's field, or all at once where the Key reads the whole header
// (its header function; the values are then unspecified when bad is set).
template <class Key> [[gnu::always_inline]] inline void header_values(const uint8_t *head, int32_t *values, bool *bad)
{
    if constexpr (requires { Key::header(head, values, bad); }) {
        Key::header(head, values, bad);
    } else {
        values[0] = field_of<Key, 0>(head, bad);
        values[1] = field_of<Key, 1>(head, bad);
        values[2] = field_of<Key, 2>(head, bad);
    }
}

// The one-pass reading with a level's Groups and Key; each level builds it
// once, inlined into its read_one_pass.
template <bool (*Groups)(std::string_view, uint8_t *, uint8_t *), class Key>
[[gnu::always_inline]] inline ptrdiff_t one_pass(std::string_view code, char *text, cipher_params *header)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCode || (code.size() - kHeaderDigits) % 3 != 0)
        return -1;
    cipher_bytes c;
    uint8_t head[kHeaderBlock];
    bool bad = !Groups(code, c, head);
    // Each header field starts afresh from the master key; the three running
    // keys are independent, so their chains overlap.
    int32_t values[3];
    header_values<Key>(head, values, &bad);
    for (int f = 0; f < 3; ++f)
        bad |= values[f] < kFields[f].min || values[f] > kFields[f].max;
    if (bad)
        return -1;
    const cipher_params params{values[0], values[1], values[2]};
    const size_t n = (code.size() - kHeaderDigits) / 3;
    if (!Key::body(c + kHeaderDigits / 3, n, params, text))
        return -1;
    *header = params;
    return static_cast<ptrdiff_t>(n);
}

} // namespace
} // namespace valdrin
