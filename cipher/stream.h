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

// Enciphers in into out and writes a terminating zero. A cipher byte of 0
// cannot be carried in a text: it is dropped while the running key still
// advances over it, so the output is shorter than the input. The first
// in.size() bytes of out are cleared before the result is written.
// out_size must be at least in.size() + 1; otherwise nothing is written.
// Returns the output length, or -1.
ptrdiff_t stream_encrypt(std::string_view in, char *out, size_t out_size, cipher_params p);

// Deciphers in into out and writes a terminating zero; a plain byte of 0 is
// dropped, and the positions after it still decipher correctly because the
// feedback is the cipher byte. Bytes of out after the terminating zero are
// left as they were. Same capacity rule and result as stream_encrypt.
ptrdiff_t stream_decrypt(std::string_view in, char *out, size_t out_size, cipher_params p);

} // namespace valdrin
