// SPDX-License-Identifier: MIT
#include "port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "valdrin_config.h"

namespace port {
namespace {

// Turns a text into a code of alphabet symbols under a key taken from the clock, and back.
// build_code derives a key, multiplier and addend from a reading, enciphers the text with them,
// and puts the three values in front, enciphered under the master values. Cipher bytes become
// three-digit groups and each digit becomes a symbol; decrypt undoes these steps in reverse. The
// bytes travel as C strings, so a cipher byte of 0 disappears, and encrypt therefore takes new
// readings until a code decrypts to its text.
constexpr char kAlphabet[] = {VALDRIN_ALPHABET_CODES, '\0'};
constexpr int32_t kMasterKey = VALDRIN_MASTER_KEY;
constexpr int32_t kMasterMultiplier = VALDRIN_MASTER_MULTIPLIER;
constexpr int32_t kMasterAddend = VALDRIN_MASTER_ADDEND;

constexpr size_t kWork = 4096;
// Bounds the text length: 73 characters make 39 + 3 * 73 = 258 symbols, which fit with the
// terminator.
constexpr size_t kString = 260;
// The longest content is a three-digit group and its terminator.
constexpr size_t kScratch = 5;

// One produced byte as a one-character string, the empty string for 0: what
// the platform's "%c" rendering gives.
void render_byte(char *scratch, unsigned value)
{
    std::snprintf(scratch, kScratch, "%c", static_cast<int>(value & 0xff));
}

// The running key wraps modulo 2^32; unsigned arithmetic keeps that defined.
uint32_t advance(uint32_t r, unsigned c, int32_t multiplier, int32_t addend)
{
    return (r + c) * static_cast<uint32_t>(multiplier) + static_cast<uint32_t>(addend);
}

// Takes bits 8 to 15 of the running key, so a key below 256 gives 0 and leaves its byte unchanged.
unsigned keystream(uint32_t r) { return static_cast<unsigned>(static_cast<int32_t>(r) >> 8) & 0xff; }

// With key 300 the first keystream byte is 300 >> 8 = 1, so A (65) becomes 64, and the next
// running key is (300 + 64) * multiplier + addend. A text byte equal to its keystream byte gives
// 0, which adds nothing to work and shortens the result.
char *stream_encrypt(const char *in, char *out, int32_t key, int32_t multiplier, int32_t addend)
{
    char work[kWork];
    char scratch[kScratch];
    std::memset(work, 0, sizeof work);
    const size_t n = std::strlen(in);
    uint32_t r = static_cast<uint32_t>(key);
    for (size_t i = 0; i < n; ++i) {
        const unsigned c = (static_cast<unsigned char>(in[i]) ^ keystream(r)) & 0xff;
        render_byte(scratch, c);
        std::strcat(work, scratch);
        r = advance(r, c, multiplier, addend);
    }
    std::memset(out, 0, n);
    std::strcpy(out, work);
    return out;
}

char *stream_decrypt(const char *in, char *out, int32_t key, int32_t multiplier, int32_t addend)
{
    char work[kWork];
    char scratch[kScratch];
    std::memset(work, 0, sizeof work);
    const size_t n = std::strlen(in);
    uint32_t r = static_cast<uint32_t>(key);
    for (size_t i = 0; i < n; ++i) {
        const unsigned c = static_cast<unsigned char>(in[i]);
        render_byte(scratch, c ^ keystream(r));
        std::strcat(work, scratch);
        // The step uses the cipher byte, here the input, just as stream_encrypt uses its output.
        // Both sides thus run through the same keys; a lost byte puts them out of step from there
        // on.
        r = advance(r, c, multiplier, addend);
    }
    std::strcpy(out, work);
    return out;
}

// A value with width digits or more is written whole, not cut, so out must have room for the
// longer of the two and a terminator.
void pad_decimal(int32_t value, uint8_t width, char *out)
{
    char rendering[kString];
    std::memset(out, 0, width);
    std::memset(rendering, 0, sizeof rendering);
    std::snprintf(rendering, sizeof rendering, "%d", value);
    const size_t r = std::strlen(rendering);
    if (r >= width) {
        std::snprintf(out, r + 1, "%d", value);
        return;
    }
    // The zeroed bytes after this padding end the string where strcat must append: 7 at width 3 is
    // 00 and then 7.
    std::memset(out, '0', width - r);
    std::strcat(out, rendering);
}

char *bytes_to_triplets(const char *in, char *out)
{
    char work[kWork];
    char scratch[kScratch];
    std::memset(work, 0, sizeof work);
    std::memset(scratch, 0, sizeof scratch);
    for (const char *p = in; *p != '\0'; ++p) {
        // The cast keeps bytes from 128 up positive. The fixed width lets the groups be split
        // again without separators.
        pad_decimal(static_cast<unsigned char>(*p), 3, scratch);
        std::strcat(work, scratch);
    }
    std::strcpy(out, work);
    return out;
}

char *triplets_to_bytes(const char *in, char *out)
{
    char work[kWork];
    char scratch[kScratch];
    std::memset(work, 0, sizeof work);
    const size_t n = std::strlen(in);
    // A length that is not a multiple of three gives an empty string, not a partial result.
    if (n % 3 == 0) {
        for (size_t i = 0; i < n; i += 3) {
            std::memset(scratch, 0, sizeof scratch);
            std::memcpy(scratch, in + i, 3);
            const int v = std::atoi(scratch);
            // Only the low eight bits count, so 300 reads as 44, and 000 adds no byte.
            render_byte(scratch, static_cast<unsigned>(v));
            std::strcat(work, scratch);
        }
    }
    std::strcpy(out, work);
    return out;
}

void digits_to_symbols(const char *in, char *out)
{
    char result[kString];
    const size_t n = std::strlen(in);
    std::memset(result, 0, sizeof result);
    for (size_t i = 0; i < n; ++i)
        result[i] = kAlphabet[in[i] - '0'];
    // Empty input leaves out untouched, here and in symbols_to_digits, so callers clear the buffer
    // first.
    if (n > 0)
        std::strcpy(out, result);
}

void symbols_to_digits(const char *in, char *out)
{
    char result[kString];
    const size_t n = std::strlen(in);
    std::memset(result, 0, sizeof result);
    for (size_t i = 0; i < n; ++i) {
        // A character outside the alphabet reads as 0, as in the library.
        const char *p = std::strchr(kAlphabet, in[i]);
        result[i] = static_cast<char>('0' + (p == nullptr ? 0 : p - kAlphabet));
    }
    if (n > 0)
        std::strcpy(out, result);
}

// One header field: its digits, from start, to the code parameter it carries.
int32_t read_field(const char *digits, size_t start, size_t count)
{
    char field[kString];
    char bytes[kString];
    char text[kString];
    std::memset(field, 0, sizeof field);
    // The copy brings no terminator; the zeroed buffer supplies it.
    std::memcpy(field, digits + start, count);
    std::memset(bytes, 0, sizeof bytes);
    triplets_to_bytes(field, bytes);
    std::memset(text, 0, sizeof text);
    stream_decrypt(bytes, text, kMasterKey, kMasterMultiplier, kMasterAddend);
    return std::atoi(text);
}

// One header field: a code parameter's padded text, enciphered, as digits.
void write_field(int32_t value, uint8_t width, char *cipher, char *header, char *piece)
{
    // All three buffers must hold kString bytes. Only piece carries the result; cipher and header
    // are work space that each call overwrites.
    std::memset(header, 0, kString);
    pad_decimal(value, width, header);
    std::memset(cipher, 0, kString);
    stream_encrypt(header, cipher, kMasterKey, kMasterMultiplier, kMasterAddend);
    std::memset(piece, 0, kString);
    bytes_to_triplets(cipher, piece);
}

} // namespace

reading read_clock()
{
    timespec ts;
    tm cal;
    clock_gettime(CLOCK_REALTIME, &ts);
    gmtime_r(&ts.tv_sec, &cal);
    // tm counts years from 1900 and months from 0. A leap second, reported as 60, is held at 59.
    return {static_cast<uint16_t>(cal.tm_year + 1900),  static_cast<uint16_t>(cal.tm_mon + 1),
            static_cast<uint16_t>(cal.tm_mday),         static_cast<uint16_t>(cal.tm_hour),
            static_cast<uint16_t>(cal.tm_min),          static_cast<uint16_t>(cal.tm_sec > 59 ? 59 : cal.tm_sec),
            static_cast<uint16_t>(ts.tv_nsec / 1000000)};
}

char *decrypt(const char *code, char *out)
{
    char digits[kString];
    std::memset(digits, 0, sizeof digits);
    symbols_to_digits(code, digits);
    const size_t length = std::strlen(digits);
    // The header is three fields of 9, 15 and 15 digits, from values of 3, 5 and 5 characters.
    // Without this test the subtraction for the body length would wrap.
    if (length < 39) {
        out[0] = '\0';
        return out;
    }
    const int32_t key = read_field(digits, 0, 9);
    const int32_t multiplier = read_field(digits, 9, 15);
    const int32_t addend = read_field(digits, 24, 15);
    char field[kString];
    char bytes[kString];
    char text[kString];
    std::memset(field, 0, sizeof field);
    std::memcpy(field, digits + 39, length - 39);
    std::memset(bytes, 0, sizeof bytes);
    triplets_to_bytes(field, bytes);
    std::memset(text, 0, sizeof text);
    stream_decrypt(bytes, text, key, multiplier, addend);
    std::strcpy(out, text);
    return out;
}

char *build_code(const char *text, const reading &at, char *out)
{
    // Keeps the key between 256 and 999: always three digits, and a first keystream byte of 1 to
    // 3, never 0.
    const int32_t key = at.millisecond < 256 ? at.millisecond + 256 : at.millisecond;
    // For 17 May 2024 and key 300: (124 * 12 + 5) * 30 + 17 + 3300 = 48107, which fills the
    // five-character field.
    const int32_t multiplier = ((at.year - 1900) * 12 + at.month) * 30 + at.day + 11 * key;
    const int32_t addend = (at.hour * 23 + at.minute) * 60 + at.second + 11 * key;

    char cipher[kString];
    char header[kString];
    char key_field[kString];
    char multiplier_field[kString];
    char addend_field[kString];
    char body[kString];
    char joined[kString];
    char symbols[kString];
    std::memset(cipher, 0, sizeof cipher);
    stream_encrypt(text, cipher, key, multiplier, addend);
    std::memset(body, 0, sizeof body);
    // The body must be taken from cipher before the write_field calls, which reuse that buffer.
    bytes_to_triplets(cipher, body);
    write_field(key, 3, cipher, header, key_field);
    write_field(multiplier, 5, cipher, header, multiplier_field);
    write_field(addend, 5, cipher, header, addend_field);
    std::memset(joined, 0, sizeof joined);
    // 39 header digits and at most 219 body digits: the join fits, though the
    // compiler cannot see that from the pieces' buffer sizes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
    std::snprintf(joined, sizeof joined, "%s%s%s%s", key_field, multiplier_field, addend_field, body);
#pragma GCC diagnostic pop
    std::memset(symbols, 0, sizeof symbols);
    digits_to_symbols(joined, symbols);
    std::strcpy(out, symbols);
    return out;
}

// Both tests are needed. An empty text with a damaged header would decrypt to an empty string and
// seem to match, while a longer body can hide a missing header byte from the length test.
bool attempt(const char *text, const reading &at, char *out)
{
    char check[kString];
    build_code(text, at, out);
    // A candidate too short for its header has lost bytes.
    if (std::strlen(out) < 39)
        return false;
    std::memset(check, 0, sizeof check);
    decrypt(out, check);
    return std::strcmp(check, text) == 0;
}

// The text must be at most 73 characters; a longer one does not survive the join and would never
// match. Readings within one millisecond give the same code, so after a failure the loop spins
// until the clock moves on. The count includes the successful reading, so it is at least 1.
char *encrypt(const char *text, char *out, unsigned *readings)
{
    char candidate[kString];
    unsigned count = 0;
    for (;;) {
        std::memset(candidate, 0, sizeof candidate);
        ++count;
        if (attempt(text, read_clock(), candidate))
            break;
    }
    if (readings != nullptr)
        *readings = count;
    std::strcpy(out, candidate);
    return out;
}

} // namespace port
