// SPDX-License-Identifier: MIT
#include "json.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace valdrin_cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Lookup tables: a batch of a million texts spends most of its tool time in
// these two loops, and a table lookup per byte halves it.
struct tables {
    bool plain[256]; // printable ASCII other than quote and backslash
    char hex[256][2];
    constexpr tables() : plain(), hex()
    {
        for (int c = 0; c < 256; ++c) {
            plain[c] = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
            hex[c][0] = kHex[c >> 4];
            hex[c][1] = kHex[c & 15];
        }
    }
};
constexpr tables kTables;

// Eight bytes at once: the high bit of each byte of the result is set
// where w holds a byte that does not stand for itself in a JSON string
// (anything but printable ASCII other than quote and backslash), and every
// other bit is clear. zero_bytes marks exactly the zero bytes of its
// argument: adding 0x7f to the low seven bits carries into the high bit
// unless they are all clear.
constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHigh = kOnes * 0x80;
constexpr uint64_t zero_bytes(uint64_t x) { return ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh); }
constexpr uint64_t special_bytes(uint64_t w)
{
    return (w & kHigh) | zero_bytes(w & (kOnes * 0xE0)) | zero_bytes(w ^ (kOnes * '"')) |
           zero_bytes(w ^ (kOnes * '\\')) | zero_bytes(w ^ (kOnes * 0x7f));
}
static_assert(special_bytes(0x4142434445464748) == 0 && special_bytes(0x20217e7d5b5d2f30) == 0);
static_assert(special_bytes(0x41425c4445221f48) == 0x0000800000808000);
static_assert(special_bytes(0x7fc3008045464780) == 0x8080808000000080);

// The place in memory of the first byte special_bytes marks.
inline size_t first_marked(uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<size_t>(std::countl_zero(marks)) / 8;
}

char *put_json_char(char *p, unsigned char c)
{
    if (kTables.plain[c]) {
        *p++ = static_cast<char>(c);
        return p;
    }
    if (c == '\\') // the one that every device ID holds
        return put(p, "\\\\");
    switch (c) {
    case '"': return put(p, "\\\"");
    case '\n': return put(p, "\\n");
    case '\r': return put(p, "\\r");
    case '\t': return put(p, "\\t");
    default:
        if (c < 0x20 || c == 0x7f) {
            p = put(p, "\\u00");
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
        } else { // c >= 0x80: the rest of ASCII is plain or escaped above
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        return p;
    }
}

} // namespace

char *put_json_string(char *p, std::string_view bytes)
{
    *p++ = '"';
    const char *b = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes a step in the same way where SSE2 is part of the target
    // (every x86-64): a byte below 0x20 or from 0x80 on is below 0x20 as a
    // signed byte. For the tool's batch of device IDs (a backslash or two
    // in each) the strings take a third less time than eight bytes a step.
    const __m128i space = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                  del = _mm_set1_epi8(0x7f);
    while (n - i >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, quote)),
                                             _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, del)));
        const auto marks = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (marks == 0) {
            p += 16;
            i += 16;
            continue;
        }
        const auto k = static_cast<size_t>(std::countr_zero(marks));
        p = put_json_char(p + k, static_cast<unsigned char>(b[i + k]));
        i += k + 1;
    }
#endif
    // Eight bytes a step: they are copied as they stand, and the output
    // moves on to the first that does not stand for itself, which is
    // escaped; then on from the byte after it. Writing eight bytes from p
    // stays within the bound, since eight or more bytes remain.
    while (n - i >= 8) {
        uint64_t w;
        std::memcpy(&w, b + i, 8);
        std::memcpy(p, &w, 8);
        const uint64_t marks = special_bytes(w);
        if (marks == 0) {
            p += 8;
            i += 8;
            continue;
        }
        const size_t k = first_marked(marks);
        p = put_json_char(p + k, static_cast<unsigned char>(b[i + k]));
        i += k + 1;
    }
    for (; i < n; ++i)
        p = put_json_char(p, static_cast<unsigned char>(b[i]));
    *p++ = '"';
    return p;
}

void append_json_string(std::string &out, std::string_view bytes)
{
    const size_t at = out.size();
    out.resize(at + json_string_max(bytes.size()));
    out.resize(static_cast<size_t>(put_json_string(out.data() + at, bytes) - out.data()));
}

#ifdef __SSE2__
namespace {

// The 32 hexadecimal digits of the sixteen bytes at b, written at p: the
// nibbles of each byte side by side, each to '0' + n or 'a' + n - 10.
inline void put_hex16(char *p, const char *b)
{
    const __m128i low = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9), zero = _mm_set1_epi8('0'),
                  letters = _mm_set1_epi8('a' - '0' - 10);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b));
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(x, 4), low), lo = _mm_and_si128(x, low);
    const auto digits = [&](__m128i n) {
        return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letters));
    };
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), digits(_mm_unpacklo_epi8(hi, lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16), digits(_mm_unpackhi_epi8(hi, lo)));
}

} // namespace
#endif

// Sixteen bytes a step where SSE2 is part of the target (every x86-64), the
// last sixteen overlapping the block before (their digits written again, the
// same), for a text of sixteen bytes or more; a byte at a time through the
// table otherwise. For the tool's batch of device IDs the hex takes half the
// time it takes through the table alone (perf).
char *put_hex(char *p, std::string_view bytes)
{
    const char *b = bytes.data();
    const size_t n = bytes.size();
#ifdef __SSE2__
    if (n >= 16) {
        for (size_t i = 0; i + 16 <= n; i += 16)
            put_hex16(p + 2 * i, b + i);
        if (n % 16 != 0)
            put_hex16(p + 2 * (n - 16), b + n - 16);
        return p + 2 * n;
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(p, kTables.hex[static_cast<unsigned char>(b[i])], 2);
        p += 2;
    }
    return p;
}

static_assert(kNumberMax >= std::numeric_limits<long long>::digits10 + 2, "a sign and every digit");

char *put_number(char *p, long long v) { return std::to_chars(p, p + kNumberMax, v).ptr; }

void append_number(std::string &out, long long v)
{
    char buf[kNumberMax];
    out.append(buf, static_cast<size_t>(put_number(buf, v) - buf));
}

} // namespace valdrin_cli
