// SPDX-License-Identifier: MIT
// The feedback stream cipher that enciphers every field of a code string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace valdrin {

// Key, multiplier and addend. Only their low 16 bits influence the output,
// since bits 0 to 15 of a sum or product depend only on bits 0 to 15 of its
// operands; the running key is therefore kept as a 16-bit value.
struct cipher_params {
    int32_t key;
    int32_t multiplier;
    int32_t addend;
    friend bool operator==(const cipher_params &, const cipher_params &) = default;
};

// The running key's step over one cipher byte c: R' = (R + c) * m + a, kept
// to 16 bits. Both directions feed back the cipher byte, so both step through
// the same keys. The step is split in two: ahead() does not wait for c, so a
// loop can start it before c is known; the unsigned arithmetic keeps the
// product free of signed overflow.
struct key_step {
    uint32_t m, a;
    explicit constexpr key_step(const cipher_params &p)
        : m(static_cast<uint32_t>(p.multiplier)), a(static_cast<uint32_t>(p.addend))
    { }
    constexpr uint32_t ahead(uint32_t r) const { return r * m + a; }
    constexpr uint32_t finish(uint32_t ahead_r, uint32_t c) const { return (ahead_r + c * m) & 0xffff; }
    constexpr uint32_t operator()(uint32_t r, uint32_t c) const { return finish(ahead(r), c); }
};

// The running key K steps on, in one product. Stepping K times from R over the
// cipher bytes c[0] .. c[K-1] gives, modulo 2^16,
//   m^K * R + (c[0] * m^K + c[1] * m^(K-1) + ... + c[K-1] * m) + a * (m^(K-1) + ... + m + 1).
// The middle term depends on the cipher bytes alone; in decryption they are
// known before the key, so it is worked out beside the chain, and what waits
// for R is one product and a sum instead of K steps.
template <unsigned K> struct key_advance {
    uint32_t m, mk = 1, ak = 0; // m, m^K, a * (m^(K-1) + ... + 1)
    explicit constexpr key_advance(const key_step &step) : m(step.m)
    {
        for (unsigned i = 0; i < K; ++i) {
            mk *= step.m;
            ak = ak * step.m + step.a;
        }
    }
    // The middle term, by Horner's rule.
    constexpr uint32_t bytes_term(const uint32_t (&c)[K]) const
    {
        uint32_t t = 0;
        for (unsigned i = 0; i < K; ++i)
            t = (t + c[i]) * m;
        return t;
    }
    constexpr uint32_t operator()(uint32_t r, uint32_t bytes_term) const { return (r * mk + bytes_term + ak) & 0xffff; }
};

// The keystream byte of a running key: its bits 8 to 15.
constexpr uint32_t keystream_byte(uint32_t r) { return (r >> 8) & 0xff; }

// The running key a call starts from.
constexpr uint32_t first_key(const cipher_params &p) { return static_cast<uint16_t>(p.key); }

// The running key over a run of bytes, the one reference for every loop
// that steps it: each input byte b is XORed with the keystream byte of R; a
// produced byte of 0 cannot be carried in a text and is dropped, while R
// still steps over the cipher byte (the produced byte when enciphering, b
// when deciphering). The first in.size() bytes of out are cleared when
// enciphering. out may be in; out_size must exceed in.size(), otherwise
// nothing is written. Returns the output length, or -1.
template <bool Encrypt> inline ptrdiff_t run_stream(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    const size_t n = in.size();
    if (out_size <= n)
        return -1;
    const key_step step(p);
    uint32_t r = first_key(p);
    size_t j = 0;
    // j never passes i, so in and out may be the same buffer.
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(in[i]);
        const auto produced = static_cast<uint8_t>(b ^ keystream_byte(r));
        if (produced != 0)
            out[j++] = static_cast<char>(produced);
        r = step(r, Encrypt ? produced : b);
    }
    if (Encrypt)
        for (size_t k = j; k < n; ++k)
            out[k] = '\0';
    out[j] = '\0';
    return static_cast<ptrdiff_t>(j);
}

// Deciphers in into out and writes a terminating zero; a plain byte of 0 is
// dropped, and the positions after it still decipher correctly because the
// feedback is the cipher byte. Bytes of out after the terminating zero are
// left as they were. out_size must be at least in.size() + 1; otherwise
// nothing is written. Returns the output length, or -1. (The enciphering
// direction, stream_encrypt, is in tests/oracle/test_support.h: the
// library's writer goes straight to symbols.)
ptrdiff_t stream_decrypt(std::string_view in, char *out, size_t out_size, cipher_params p);

} // namespace valdrin
