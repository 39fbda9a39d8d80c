// SPDX-License-Identifier: MIT
// What a user would pick instead for an opaque reversible ID: AES-128-CTR
// through OpenSSL, the code being the lower-case hex of an 8-byte nonce and
// the cipher text. The counter block is the nonce followed by a 64-bit
// big-endian block counter from 0. Two forms make the same codes:
//
// - aes_evp, the idiomatic one: an EVP AES-128-CTR context per direction,
//   created and keyed once; each call sets only the counter block and runs
//   Init, Update and Final.
// - aes_ecb_ctr, the fastest honest one: one EVP AES-128-ECB context keyed
//   once with padding off; each call enciphers all its counter blocks with
//   one EVP_EncryptUpdate and XORs the key stream over the text.
//
// Both encode and decode hex by table; the decoder rejects any character
// other than 0-9 and a-f without a branch per character.
#pragma once

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

namespace bench {

class aes_evp {
public:
    aes_evp();
    ~aes_evp();
    aes_evp(const aes_evp &) = delete;
    aes_evp &operator=(const aes_evp &) = delete;

    // text (at most 73 bytes) to 16 + 2 * n hex digits and a terminating
    // zero; out holds 164 bytes. Returns the code length, or -1.
    int encrypt(const char *text, size_t n, uint64_t nonce, char *out);
    // The reverse; out holds 74 bytes. Returns the text length, or -1 for a
    // code that is not hex of a nonce and at most 73 bytes.
    int decrypt(const char *code, size_t n, char *out);

private:
    evp_cipher_ctx_st *enc_;
    evp_cipher_ctx_st *dec_;
};

class aes_ecb_ctr {
public:
    aes_ecb_ctr();
    ~aes_ecb_ctr();
    aes_ecb_ctr(const aes_ecb_ctr &) = delete;
    aes_ecb_ctr &operator=(const aes_ecb_ctr &) = delete;

    // As aes_evp::encrypt and aes_evp::decrypt, with the same codes.
    int encrypt(const char *text, size_t n, uint64_t nonce, char *out);
    int decrypt(const char *code, size_t n, char *out);

private:
    // The key stream for the nonce over n bytes, n at most 80.
    bool key_stream(const unsigned char *nonce, size_t n, unsigned char *stream);
    evp_cipher_ctx_st *ecb_;
};

} // namespace bench
