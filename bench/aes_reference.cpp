#include "aes_reference.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>

namespace bench {
namespace {

constexpr unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                    0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr size_t kNonce = 8;
constexpr size_t kMaxText = 73;
constexpr char kHex[] = "0123456789abcdef";

int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The counter block: the nonce, then a 64-bit block counter from 0.
void counter_block(const unsigned char *nonce, unsigned char iv[16])
{
    std::memcpy(iv, nonce, kNonce);
    std::memset(iv + kNonce, 0, 16 - kNonce);
}

} // namespace

aes_reference::aes_reference() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new())
{
    if (enc_ == nullptr || dec_ == nullptr ||
        EVP_EncryptInit_ex(enc_, EVP_aes_128_ctr(), nullptr, kKey, nullptr) != 1 ||
        EVP_DecryptInit_ex(dec_, EVP_aes_128_ctr(), nullptr, kKey, nullptr) != 1)
        throw std::runtime_error("OpenSSL: cannot set up AES-128-CTR");
}

aes_reference::~aes_reference()
{
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
}

int aes_reference::encrypt(const char *text, size_t n, uint64_t nonce, char *out)
{
    if (n > kMaxText)
        return -1;
    unsigned char raw[kNonce + kMaxText];
    for (size_t i = 0; i < kNonce; ++i)
        raw[i] = static_cast<unsigned char>(nonce >> (8 * i));
    unsigned char iv[16];
    counter_block(raw, iv);
    int len = 0;
    int tail = 0;
    if (EVP_EncryptInit_ex(enc_, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_EncryptUpdate(enc_, raw + kNonce, &len, reinterpret_cast<const unsigned char *>(text),
                          static_cast<int>(n)) != 1 ||
        EVP_EncryptFinal_ex(enc_, raw + kNonce + len, &tail) != 1)
        return -1;
    const size_t total = kNonce + static_cast<size_t>(len + tail);
    for (size_t i = 0; i < total; ++i) {
        out[2 * i] = kHex[raw[i] >> 4];
        out[2 * i + 1] = kHex[raw[i] & 15];
    }
    out[2 * total] = '\0';
    return static_cast<int>(2 * total);
}

int aes_reference::decrypt(const char *code, size_t n, char *out)
{
    if (n % 2 != 0 || n < 2 * kNonce || n > 2 * (kNonce + kMaxText))
        return -1;
    unsigned char raw[kNonce + kMaxText];
    const size_t total = n / 2;
    for (size_t i = 0; i < total; ++i) {
        const int hi = nibble(code[2 * i]);
        const int lo = nibble(code[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return -1;
        raw[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    unsigned char iv[16];
    counter_block(raw, iv);
    int len = 0;
    int tail = 0;
    unsigned char *plain = reinterpret_cast<unsigned char *>(out);
    if (EVP_DecryptInit_ex(dec_, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_DecryptUpdate(dec_, plain, &len, raw + kNonce, static_cast<int>(total - kNonce)) != 1 ||
        EVP_DecryptFinal_ex(dec_, plain + len, &tail) != 1)
        return -1;
    out[len + tail] = '\0';
    return len + tail;
}

} // namespace bench
