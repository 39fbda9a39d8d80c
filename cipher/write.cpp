// SPDX-License-Identifier: MIT
// The writer: a candidate code straight from the text's bytes to symbols,
// and one verified attempt, which reads the candidate back.
#include <array>
#include <cstring>

#include "code.h"
#include "codec.h"

namespace valdrin {
namespace {

// The three symbols of each cipher byte, and a fourth byte of slack so that
// a byte's symbols are stored with one 4-byte copy.
constexpr std::array<char, 256 * 4> make_symbol_triplets()
{
    std::array<char, 256 * 4> t{};
    for (size_t v = 0; v < 256; ++v) {
        t[4 * v] = kAlphabet[v / 100];
        t[4 * v + 1] = kAlphabet[v / 10 % 10];
        t[4 * v + 2] = kAlphabet[v % 10];
    }
    return t;
}
constexpr auto kSymbolTriplets = make_symbol_triplets();

// An optimization barrier: the compiler forgets how v was computed.
inline void keep_apart(uint32_t &v)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#else
    (void)v;
#endif
}

// run_stream<true> of in, written straight as the symbols of its cipher
// bytes: a cipher byte of 0 is dropped while the running key still advances
// over it. out holds 3 * in.size() + 1 bytes; the byte after the last symbol
// is overwritten. Returns the number of symbols. The loop mirrors
// run_stream<true>; held against it by
// Writer.CandidateIsTheCodecRoutinesComposed.
size_t encipher_to_symbols(std::string_view in, cipher_params p, char *out)
{
    const key_step step(p);
    uint32_t r = first_key(p);
    size_t j = 0;
    for (const char ch : in) {
        // The step's first half does not wait for the cipher byte, which
        // shortens the chain of dependent operations from byte to byte.
        // Compilers fold the halves back into one product unless kept apart.
        uint32_t ahead = step.ahead(r);
        keep_apart(ahead);
        const uint32_t c = static_cast<uint8_t>(ch) ^ keystream_byte(r);
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        // finish without its reduction to 16 bits: the bits above them never
        // reach the low 16 (the steps are products and sums modulo 2^32),
        // and keystream_byte reads bits 8 to 15 alone, so the chain from byte
        // to byte is one operation shorter.
        r = ahead + c * step.m;
    }
    return j;
}

// A header field written straight as symbols: value's Width decimal digits
// enciphered under the master parameters. value lies in 0 to 10^Width - 1.
// out as for encipher_to_symbols. Returns the number of symbols. The loop
// mirrors run_stream<true> under the master parameters; held against it by
// Writer.CandidateIsTheCodecRoutinesComposed.
template <size_t Width> [[gnu::always_inline]] inline size_t header_symbols(uint32_t value, char *out)
{
    uint8_t text[Width];
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        text[Width - 1 - i] = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    }
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    size_t j = 0;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const auto c = static_cast<uint8_t>(text[i] ^ keystream_byte(r));
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = step(r, c);
    }
    return j;
}

// Whether header field F carries value in exactly its width of digits.
template <size_t F> constexpr bool fits(int32_t value)
{
    int32_t widest = 0;
    for (unsigned i = 0; i < kFields[F].width; ++i)
        widest = widest * 10 + 9;
    return value >= 0 && value <= widest;
}
static_assert(fits<0>(999) && !fits<0>(1000) && fits<1>(99999) && !fits<1>(100000) && !fits<2>(-1));

} // namespace

ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size)
{
    if (text.size() > kMaxText)
        return -1;
    // One byte of slack for the 4-byte stores of encipher_to_symbols.
    char symbols[kMaxCode + 2];
    size_t len = 0;
    const int32_t values[3] = {code.key, code.multiplier, code.addend};
    // Every reading gives values of exactly their widths; the others go
    // through pad_decimal, which keeps their full text.
    const bool fit = fits<0>(values[0]) && fits<1>(values[1]) && fits<2>(values[2]);
    if (fit) {
        len += header_symbols<kFields[0].width>(static_cast<uint32_t>(values[0]), symbols);
        len += header_symbols<kFields[1].width>(static_cast<uint32_t>(values[1]), symbols + len);
        len += header_symbols<kFields[2].width>(static_cast<uint32_t>(values[2]), symbols + len);
    }
    for (int i = 0; i < 3 && !fit; ++i) {
        char header[12];
        const ptrdiff_t nh = pad_decimal(values[i], kFields[i].width, header, sizeof header);
        // A header text wider than its field cannot be carried.
        if (nh != static_cast<ptrdiff_t>(kFields[i].width))
            return -1;
        len += encipher_to_symbols({header, static_cast<size_t>(nh)}, kMaster, symbols + len);
    }
    len += encipher_to_symbols(text, code, symbols + len);
    if (out_size <= len)
        return -1;
    symbols[len] = '\0';
    std::memcpy(out, symbols, len + 1);
    return static_cast<ptrdiff_t>(len);
}

ptrdiff_t attempt_code(std::string_view text, cipher_params code, char *out)
{
    const ptrdiff_t n = build_code(text, code, out, kMaxCode + 1);
    // A candidate too short for its header has lost bytes: it fails like any other.
    if (n < static_cast<ptrdiff_t>(kHeaderDigits))
        return -1;
    char check[kMaxText + 1];
    const size_t nt = read_code({out, static_cast<size_t>(n)}, check);
    if (nt != text.size() || std::memcmp(check, text.data(), nt) != 0)
        return -1;
    return n;
}

} // namespace valdrin
