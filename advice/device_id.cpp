// SPDX-License-Identifier: MIT
#include "device_id.h"

#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

namespace valdrin {
namespace {

// The enumerators a host meets most, as the text before the first backslash.
constexpr std::string_view kEnumerators[] = {
    "PCI",  "USB",     "HID",     "ACPI",       "HDAUDIO",     "USBSTOR",        "SWD", "ROOT",
    "SCSI", "STORAGE", "DISPLAY", "BTHENUM",    "BTHLE",       "MONITOR",        "UMB", "SD",
    "IDE",  "HTREE",   "NVME",    "INTELAUDIO", "BTHLEDEVICE", "WPDBUSENUMROOT", "UEFI"};

// KEY_ fields with hexadecimal values, and how many digits a value has (0:
// any number).
struct key_field {
    std::string_view name;
    size_t digits, or_digits;
};
constexpr key_field kKeys[] = {
    {"VEN", 4, 0}, {"DEV", 4, 0}, {"SUBSYS", 8, 0}, {"REV", 2, 4},   {"VID", 4, 0},      {"PID", 4, 0},
    {"MI", 2, 0},  {"CC", 4, 6},  {"FUNC", 2, 0},   {"CLASS", 2, 0}, {"SUBCLASS", 2, 0}, {"PROT", 2, 0},
};

constexpr bool upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool hex_upper(char c) { return digit(c) || (c >= 'A' && c <= 'F'); }

// What one character says: letters in upper case, digits and the separators
// of IDs are what IDs are made of; lower case turns up (GUIDs, some instance
// parts); other punctuation hardly ever does.
int char_score(char c)
{
    if (upper(c) || digit(c) || c == '_' || c == '&' || c == '\\')
        return 2;
    if (c == '-' || c == '.' || c == '{' || c == '}')
        return 1;
    if (lower(c))
        return 0;
    return -6;
}

// s[from, from + n), which the caller keeps inside s: substr would check
// that again and bring in the C++ runtime's exceptions.
std::string_view part(std::string_view s, size_t from, size_t n) { return {s.data() + from, n}; }

bool all_of(std::string_view s, bool (*test)(char))
{
    for (const char c : s)
        if (!test(c))
            return false;
    return !s.empty();
}

// One field of the text, between '\' and '&' separators.
int token_score(std::string_view t)
{
    const size_t bar = t.find('_');
    if (bar != std::string_view::npos && bar >= 2) {
        const std::string_view name = part(t, 0, bar), value = part(t, bar + 1, t.size() - bar - 1);
        if (all_of(name, [](char c) { return upper(c); })) {
            if (!all_of(value, [](char c) { return hex_upper(c); }))
                return 0;
            int score = 6;
            for (const key_field &k : kKeys)
                if (k.name == name) {
                    score += 4;
                    if (value.size() == k.digits || value.size() == k.or_digits)
                        score += 4;
                }
            return score;
        }
    }
    // Instance parts: numbers and hexadecimal serials, in one case.
    if (all_of(t, [](char c) { return hex_upper(c); }))
        return 2;
    if (all_of(t, [](char c) { return digit(c) || (c >= 'a' && c <= 'f'); }))
        return 1;
    return 0;
}

// Whether any of the eight bytes of x is one no device ID holds, with no
// carry from byte to byte: with the high bits cleared, adding 0x5F sets a
// byte's high bit from 0x21 on and adding 0x01 from 0x7F on, so a byte in
// 0x21..0x7E has the first set and the second clear; a high bit of x itself
// is foreign, and so is a comma (a zero byte in x XOR commas). Every decoded
// text passes this test: for the tool's batch of 44-byte IDs it takes 177
// instructions a text, where a byte-by-byte loop took 449 (callgrind).
constexpr bool any_foreign(uint64_t x)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const uint64_t low = x & ~highs;
    const uint64_t printable = (low + 0x5f * ones) & ~(low + ones) & highs;
    const uint64_t commas = x ^ (0x2c * ones);
    return ((x & highs) | (~printable & highs) | ((commas - ones) & ~commas & highs)) != 0;
}
static_assert(!any_foreign(0x2121212121212121u) && !any_foreign(0x7e7e7e7e7e7e7e7eu) &&
              any_foreign(0x2121212121212120u) && any_foreign(0x2121212121217f21u) &&
              any_foreign(0x212c212121212121u) && any_foreign(0xa121212121212121u) &&
              any_foreign(0x2121212121210021u) && !any_foreign(0x2b2d2b2d2b2d2b2du));

} // namespace

size_t suspect_position(std::string_view text)
{
    const size_t n = text.size() < kDeviceIdMax ? text.size() : kDeviceIdMax;
    // Eight bytes at a time, the last eight overlapping the group before;
    // byte by byte from the first group that holds a foreign byte, or for a
    // text shorter than eight.
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes a step where SSE2 is part of the target (every x86-64),
    // the last sixteen overlapping the block before, for a text of sixteen
    // or more; the groups of eight for a shorter one. For the tool's batch
    // of device IDs a text takes 61 instructions this way, 143 eight bytes
    // at a time (callgrind).
    // As signed bytes, 0x21..0x7E are those above 0x20 and below 0x7F
    // (0x80..0xFF are below 0).
    const auto first_foreign = [&text](size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + at));
        const __m128i ok = _mm_andnot_si128(
            _mm_cmpeq_epi8(x, _mm_set1_epi8(',')),
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7f))));
        const auto foreign = static_cast<unsigned>(~_mm_movemask_epi8(ok)) & 0xFFFFu;
        return foreign == 0 ? size_t{0} : at + static_cast<size_t>(std::countr_zero(foreign)) + 1;
    };
    if (n >= 16) {
        for (; i + 16 <= n; i += 16)
            if (const size_t at = first_foreign(i))
                return at;
        if (i < n)
            if (const size_t at = first_foreign(n - 16))
                return at; // the bytes before i are known to be good
        return text.size() > kDeviceIdMax ? kDeviceIdMax + 1 : 0;
    }
#endif
    if (n - i >= 8) {
        uint64_t x;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&x, text.data() + i, 8);
            if (any_foreign(x))
                break;
        }
        if (i + 8 > n) {
            std::memcpy(&x, text.data() + n - 8, 8);
            i = any_foreign(x) ? n - 8 : n;
        }
    }
    for (; i < n; ++i)
        if (!device_id_byte(static_cast<unsigned char>(text[i])))
            return i + 1;
    return text.size() > kDeviceIdMax ? kDeviceIdMax + 1 : 0;
}

int device_id_score(std::string_view text)
{
    int score = 0;
    for (const char c : text)
        score += char_score(c);
    const size_t slash = text.find('\\');
    if (slash != std::string_view::npos) {
        const std::string_view prefix = part(text, 0, slash);
        bool known = false;
        for (const std::string_view e : kEnumerators)
            known |= e == prefix;
        if (known)
            score += 40;
        else if (all_of(prefix, [](char c) { return upper(c) || digit(c); }))
            score += 10;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\\' || text[i] == '&') {
            score += token_score(part(text, start, i - start));
            start = i + 1;
        }
    return score;
}

} // namespace valdrin
