// SPDX-License-Identifier: MIT
// Simple definitions of the code format, written to be obviously right
// rather than fast: a 32-bit signed running key, the C library's "%d",
// "%03u" and atoi, std::string everywhere, no capacity arithmetic. The fuzz
// targets and the hardening tests hold the library against them; nothing
// here is shared with cipher/ except the build settings (alphabet, master
// parameters).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "valdrin.h"
#include "valdrin_config.h"

namespace reference {

inline const std::string kAlphabet = {VALDRIN_ALPHABET_CODES};

struct params {
    int32_t key, multiplier, addend;
    friend bool operator==(const params &, const params &) = default;
};

inline constexpr params kMaster{VALDRIN_MASTER_KEY, VALDRIN_MASTER_MULTIPLIER, VALDRIN_MASTER_ADDEND};

// "%d", then '0' characters in front until the text is width long.
inline std::string pad_decimal(int32_t value, unsigned width)
{
    char rendered[16];
    std::snprintf(rendered, sizeof rendered, "%d", value);
    std::string s(rendered);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

inline std::string bytes_to_triplets(std::string_view in)
{
    std::string out;
    for (const char c : in) {
        char t[8];
        std::snprintf(t, sizeof t, "%03u", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += t;
    }
    return out;
}

// atoi of a short text; the text ends at its first zero byte, as a C string does.
inline int32_t atoi_of(std::string_view text)
{
    const std::string s(text);
    return std::atoi(s.c_str());
}

// Each group of three read by atoi; "%c" of the value writes its low 8 bits,
// and a zero byte writes nothing.
inline std::string triplets_to_bytes(std::string_view in)
{
    std::string out;
    if (in.size() % 3 != 0)
        return out;
    for (size_t i = 0; i < in.size(); i += 3) {
        const auto b = static_cast<unsigned char>(atoi_of(in.substr(i, 3)));
        if (b != 0)
            out += static_cast<char>(b);
    }
    return out;
}

inline bool is_digits(std::string_view s)
{
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// "001" to "255" only.
inline bool triplets_valid(std::string_view in)
{
    if (in.size() % 3 != 0)
        return false;
    for (size_t i = 0; i < in.size(); i += 3) {
        const std::string_view g = in.substr(i, 3);
        if (!is_digits(g))
            return false;
        const int32_t v = atoi_of(g);
        if (v < 1 || v > 255)
            return false;
    }
    return true;
}

// The feedback stream cipher with a 32-bit signed running key: keystream
// byte bits 8 to 15 of R, R = (R + c) * multiplier + addend modulo 2^32.
// A produced zero byte is dropped.
inline std::string stream(std::string_view in, params p, bool decrypt)
{
    int32_t r = p.key;
    std::string out;
    for (const char ch : in) {
        const auto x = static_cast<unsigned char>(ch);
        const auto k = static_cast<unsigned char>((r >> 8) & 0xff);
        const auto y = static_cast<unsigned char>(x ^ k);
        const unsigned feedback = decrypt ? x : y;
        if (y != 0)
            out += static_cast<char>(y);
        r = static_cast<int32_t>((static_cast<uint32_t>(r) + feedback) * static_cast<uint32_t>(p.multiplier) +
                                 static_cast<uint32_t>(p.addend));
    }
    return out;
}

inline int symbol_digit(char c)
{
    const size_t p = kAlphabet.find(c);
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

// A character outside the alphabet reads as digit 0.
inline std::string symbols_to_digits(std::string_view in)
{
    std::string out;
    for (const char c : in) {
        const int d = symbol_digit(c);
        out += static_cast<char>('0' + (d < 0 ? 0 : d));
    }
    return out;
}

// Nothing for an input holding anything but digits.
inline std::optional<std::string> digits_to_symbols(std::string_view in)
{
    std::string out;
    for (const char c : in) {
        if (c < '0' || c > '9')
            return std::nullopt;
        out += kAlphabet[static_cast<size_t>(c - '0')];
    }
    return out;
}

struct field {
    size_t start, digits;
    unsigned width;
    int32_t min, max;
};
inline constexpr field kFields[3] = {
    {0, 9, 3, 256, 999},
    {9, 15, 5, 0, 99999},
    {24, 15, 5, 2816, 46328},
};

inline std::string header_text(std::string_view digits, const field &f)
{
    return stream(triplets_to_bytes(digits.substr(f.start, f.digits)), kMaster, true);
}

// The legacy reader: 39 to 259 characters, anything else is the empty text.
inline std::string legacy_decode(std::string_view code)
{
    if (code.size() < 39 || code.size() > 259)
        return {};
    const std::string d = symbols_to_digits(code);
    int32_t v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = atoi_of(header_text(d, kFields[i]));
    return stream(triplets_to_bytes(std::string_view(d).substr(39)), {v[0], v[1], v[2]}, true);
}

struct checked_result {
    int status; // text length, or a VALDRIN_E_* status
    std::string text;
    std::optional<params> header; // set once the header has passed
};

// The checked reader: whatever a writer cannot have made is refused, in the
// order length, symbols, header fields, body.
inline checked_result checked_decode(std::string_view code)
{
    if (code.size() < 39 || code.size() > 258 || (code.size() - 39) % 3 != 0)
        return {VALDRIN_E_CODE_LENGTH, {}, {}};
    for (const char c : code)
        if (symbol_digit(c) < 0)
            return {VALDRIN_E_SYMBOL, {}, {}};
    const std::string d = symbols_to_digits(code);
    int32_t v[3];
    for (int i = 0; i < 3; ++i) {
        const field &f = kFields[i];
        if (!triplets_valid(std::string_view(d).substr(f.start, f.digits)))
            return {VALDRIN_E_HEADER, {}, {}};
        const std::string t = header_text(d, f);
        v[i] = atoi_of(t);
        if (t.size() != f.width || !is_digits(t) || v[i] < f.min || v[i] > f.max)
            return {VALDRIN_E_HEADER, {}, {}};
    }
    const params p{v[0], v[1], v[2]};
    const std::string_view body = std::string_view(d).substr(39);
    if (!triplets_valid(body))
        return {VALDRIN_E_BODY, {}, p};
    const std::string bytes = triplets_to_bytes(body);
    const std::string text = stream(bytes, p, true);
    if (text.size() != bytes.size())
        return {VALDRIN_E_BODY, {}, p};
    return {static_cast<int>(text.size()), text, p};
}

inline unsigned days_in_month(unsigned year, unsigned month)
{
    using namespace std::chrono;
    const year_month_day_last last{std::chrono::year{static_cast<int>(year)},
                                   month_day_last{std::chrono::month{month}}};
    return static_cast<unsigned>(last.day());
}

inline bool calendar_valid(const valdrin_time &t)
{
    using namespace std::chrono;
    // month and day keep only 8 bits: range-check them before they are made.
    if (t.year < 1601 || t.year > 30827 || t.month > 12 || t.day > 31)
        return false;
    const year_month_day date{std::chrono::year{t.year}, std::chrono::month{t.month}, std::chrono::day{t.day}};
    return date.ok() && t.hour < 24 && t.minute < 60 && t.second < 60 && t.millisecond < 1000;
}

// The code parameters of a reading. A multiplier outside the five digits of
// its field (before 4 February 1892, after 28 February 2147) is carried
// modulo 65536, which the body cannot tell apart.
inline params code_params(const valdrin_time &t)
{
    const int32_t key = t.millisecond < 256 ? t.millisecond + 256 : t.millisecond;
    int32_t m = ((t.year - 1900) * 12 + t.month) * 30 + t.day + 11 * key;
    if (m < 0 || m > 99999)
        m = (m % 65536 + 65536) % 65536;
    const int32_t a = (t.hour * 23 + t.minute) * 60 + t.second + 11 * key;
    return {key, m, a};
}

// One candidate: three header fields under the master parameters, then the
// body under the code parameters. Nothing when a header text is wider than
// its field.
inline std::optional<std::string> build(std::string_view text, params p)
{
    std::string digits;
    const int32_t v[3] = {p.key, p.multiplier, p.addend};
    for (int i = 0; i < 3; ++i) {
        const std::string h = pad_decimal(v[i], kFields[i].width);
        if (h.size() != kFields[i].width)
            return std::nullopt;
        digits += bytes_to_triplets(stream(h, kMaster, false));
    }
    digits += bytes_to_triplets(stream(text, p, false));
    return digits_to_symbols(digits);
}

// One verified attempt: the candidate when the legacy reader gives text back.
inline std::optional<std::string> attempt(std::string_view text, params p)
{
    std::optional<std::string> c = build(text, p);
    if (!c || c->size() < 39 || legacy_decode(*c) != text)
        return std::nullopt;
    return c;
}

} // namespace reference
