// SPDX-License-Identifier: MIT
#include "aes_reference.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>

namespace bench {
namespace {

// Turns a text and a 64-bit nonce into a hex code and back with AES-128 in counter mode, in two
// interchangeable ways. Encryption lays the nonce bytes and then the cipher text into one raw
// buffer and writes it out as hex; decryption checks the length, parses the hex into the same
// layout and takes the nonce from its front. One class lets OpenSSL run the counter mode, the
// other enciphers the counter blocks itself and XORs the result over the text. Each object keeps
// its keyed contexts between calls and changes their state, so one object must not serve two
// threads at once.
constexpr unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                    0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
constexpr size_t kNonce = 8;
constexpr size_t kBlock = 16;
constexpr size_t kMaxText = 73;
// Rounds up to whole blocks: (73 + 15) / 16 = 5, so a key stream buffer holds 80 bytes.
constexpr size_t kMaxBlocks = (kMaxText + kBlock - 1) / kBlock;

// The two hex digits of every byte, high digit first.
constexpr std::array<char, 512> make_hex_pairs()
{
    constexpr char kHex[] = "0123456789abcdef";
    std::array<char, 512> t{};
    for (size_t v = 0; v < 256; ++v) {
        // Byte 0x2b (43) has its pair at indexes 86 and 87: '2', then 'b'.
        t[2 * v] = kHex[v >> 4];
        t[2 * v + 1] = kHex[v & 15];
    }
    return t;
}
constexpr auto kHexPairs = make_hex_pairs();

// The value of every hex digit, and kNotHex for any other character: OR-ing
// the looked-up values of a whole code stays below 16 exactly when every
// character is a digit, so one test at the end validates them all.
constexpr uint16_t kNotHex = 0x100;
// Has an entry for each of the 256 byte values, so a lookup needs no range check.
constexpr std::array<uint16_t, 256> make_hex_values()
{
    std::array<uint16_t, 256> t{};
    for (auto &v : t)
        v = kNotHex;
    for (uint16_t d = 0; d < 10; ++d)
        t['0' + d] = d;
    for (uint16_t d = 0; d < 6; ++d)
        t['a' + d] = static_cast<uint16_t>(10 + d);
    return t;
}
constexpr auto kHexValues = make_hex_values();

// Writes 2 * n + 1 characters, counting the terminating zero.
void to_hex(const unsigned char *raw, size_t n, char *out)
{
    for (size_t i = 0; i < n; ++i)
        std::memcpy(out + 2 * i, &kHexPairs[2 * raw[i]], 2);
    out[2 * n] = '\0';
}

// n hex digits (n even) to n / 2 bytes; false when any is not a digit.
bool from_hex(const char *hex, size_t n, unsigned char *raw)
{
    // Plain char may be signed; a byte such as 0xff would then become a negative index.
    const auto *s = reinterpret_cast<const unsigned char *>(hex);
    uint16_t seen = 0;
    for (size_t i = 0; i < n / 2; ++i) {
        const uint16_t hi = kHexValues[s[2 * i]];
        const uint16_t lo = kHexValues[s[2 * i + 1]];
        seen |= hi | lo;
        // "2b" gives 2 << 4 | 11 = 0x2b. A bad digit still stores a byte here, so raw means
        // nothing once false is returned.
        raw[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return seen < 16;
}

// Allows 16 to 162 digits; 16 is a nonce with an empty text. The upper bound also keeps from_hex
// within the callers' 81-byte buffers.
bool code_length_ok(size_t n) { return n % 2 == 0 && n >= 2 * kNonce && n <= 2 * (kNonce + kMaxText); }

void nonce_bytes(uint64_t nonce, unsigned char *raw)
{
    // Lowest byte first whatever the host's byte order: nonce 1 starts the code with
    // "0100000000000000".
    for (size_t i = 0; i < kNonce; ++i)
        raw[i] = static_cast<unsigned char>(nonce >> (8 * i));
}

// Counter block number b for a nonce: the nonce, then b as a 64-bit
// big-endian number, which is how CTR mode counts up from a counter of 0.
void counter_block(const unsigned char *nonce, uint64_t b, unsigned char *block)
{
    std::memcpy(block, nonce, kNonce);
    for (size_t i = 0; i < 8; ++i)
        block[kNonce + i] = static_cast<unsigned char>(b >> (8 * (7 - i)));
}

} // namespace

aes_evp::aes_evp() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new())
{
    if (enc_ == nullptr || dec_ == nullptr ||
        EVP_EncryptInit_ex(enc_, EVP_aes_128_ctr(), nullptr, kKey, nullptr) != 1 ||
        EVP_DecryptInit_ex(dec_, EVP_aes_128_ctr(), nullptr, kKey, nullptr) != 1)
        throw std::runtime_error("OpenSSL: cannot set up AES-128-CTR");
}

aes_evp::~aes_evp()
{
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
}

int aes_evp::encrypt(const char *text, size_t n, uint64_t nonce, char *out)
{
    if (n > kMaxText)
        return -1;
    unsigned char raw[kNonce + kMaxText];
    nonce_bytes(nonce, raw);
    unsigned char iv[kBlock];
    counter_block(raw, 0, iv);
    int len = 0;
    int tail = 0;
    // Null cipher and key keep those set in the constructor. The new counter block restarts the
    // key stream, so nothing carries over from the previous call.
    if (EVP_EncryptInit_ex(enc_, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_EncryptUpdate(enc_, raw + kNonce, &len, reinterpret_cast<const unsigned char *>(text),
                          static_cast<int>(n)) != 1 ||
        EVP_EncryptFinal_ex(enc_, raw + kNonce + len, &tail) != 1)
        return -1;
    const size_t total = kNonce + static_cast<size_t>(len + tail);
    to_hex(raw, total, out);
    return static_cast<int>(2 * total);
}

int aes_evp::decrypt(const char *code, size_t n, char *out)
{
    unsigned char raw[kNonce + kMaxText];
    // The length test must come first, since from_hex writes n / 2 bytes without a bound of its
    // own.
    if (!code_length_ok(n) || !from_hex(code, n, raw))
        return -1;
    unsigned char iv[kBlock];
    counter_block(raw, 0, iv);
    int len = 0;
    int tail = 0;
    auto *plain = reinterpret_cast<unsigned char *>(out);
    if (EVP_DecryptInit_ex(dec_, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_DecryptUpdate(dec_, plain, &len, raw + kNonce, static_cast<int>(n / 2 - kNonce)) != 1 ||
        EVP_DecryptFinal_ex(dec_, plain + len, &tail) != 1)
        return -1;
    // The text may itself contain zero bytes, so the returned length is what counts, not the
    // terminator.
    out[len + tail] = '\0';
    return len + tail;
}

aes_ecb_ctr::aes_ecb_ctr() : ecb_(EVP_CIPHER_CTX_new())
{
    if (ecb_ == nullptr || EVP_EncryptInit_ex(ecb_, EVP_aes_128_ecb(), nullptr, kKey, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ecb_, 0) != 1)
        throw std::runtime_error("OpenSSL: cannot set up AES-128-ECB");
}

aes_ecb_ctr::~aes_ecb_ctr() { EVP_CIPHER_CTX_free(ecb_); }

// ECB chains nothing from block to block, so the context needs no new Init between calls. The
// output is whole blocks: for n = 10, stream receives 16 bytes.
bool aes_ecb_ctr::key_stream(const unsigned char *nonce, size_t n, unsigned char *stream)
{
    const size_t blocks = (n + kBlock - 1) / kBlock;
    unsigned char counters[kMaxBlocks * kBlock];
    for (size_t b = 0; b < blocks; ++b)
        counter_block(nonce, b, counters + kBlock * b);
    // Without padding, ECB writes every whole block at once.
    int len = 0;
    return EVP_EncryptUpdate(ecb_, stream, &len, counters, static_cast<int>(kBlock * blocks)) == 1 &&
           len == static_cast<int>(kBlock * blocks);
}

int aes_ecb_ctr::encrypt(const char *text, size_t n, uint64_t nonce, char *out)
{
    if (n > kMaxText)
        return -1;
    unsigned char raw[kNonce + kMaxText];
    unsigned char stream[kMaxBlocks * kBlock];
    nonce_bytes(nonce, raw);
    if (!key_stream(raw, n, stream))
        return -1;
    // Only n stream bytes are used; the rest of the last block is dropped, which keeps the cipher
    // text as long as the text.
    for (size_t i = 0; i < n; ++i)
        raw[kNonce + i] = static_cast<unsigned char>(text[i]) ^ stream[i];
    to_hex(raw, kNonce + n, out);
    return static_cast<int>(2 * (kNonce + n));
}

int aes_ecb_ctr::decrypt(const char *code, size_t n, char *out)
{
    unsigned char raw[kNonce + kMaxText];
    unsigned char stream[kMaxBlocks * kBlock];
    if (!code_length_ok(n) || !from_hex(code, n, raw))
        return -1;
    // Cannot wrap below zero, as code_length_ok has ensured at least 16 digits.
    const size_t len = n / 2 - kNonce;
    // Decryption also enciphers the counter blocks: XOR with the same stream undoes itself, so one
    // encrypting context serves both directions.
    if (!key_stream(raw, len, stream))
        return -1;
    for (size_t i = 0; i < len; ++i)
        out[i] = static_cast<char>(raw[kNonce + i] ^ stream[i]);
    out[len] = '\0';
    return static_cast<int>(len);
}

} // namespace bench
