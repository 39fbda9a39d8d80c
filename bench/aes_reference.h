// What a user would pick instead for an opaque reversible ID: AES-128-CTR
// through OpenSSL's EVP interface, the code being the hex of an 8-byte nonce
// and the cipher text. One context per direction is created once and reused;
// each call only sets the counter block.
#pragma once

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

namespace bench {

class aes_reference {
public:
    aes_reference();
    ~aes_reference();
    aes_reference(const aes_reference &) = delete;
    aes_reference &operator=(const aes_reference &) = delete;

    // text (at most 73 bytes) to 16 + 2 * n hex digits; out holds 164 bytes.
    // Returns the code length, or -1.
    int encrypt(const char *text, size_t n, uint64_t nonce, char *out);
    // The reverse; out holds 74 bytes. Returns the text length, or -1 for a
    // code that is not hex of a nonce and at most 73 bytes.
    int decrypt(const char *code, size_t n, char *out);

private:
    evp_cipher_ctx_st *enc_;
    evp_cipher_ctx_st *dec_;
};

} // namespace bench
