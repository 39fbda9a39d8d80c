// SPDX-License-Identifier: MIT
// The pieces of the tool's JSON Lines output: strict JSON, one object a
// line. The put_ forms write at p, which has room for the bound given, and
// return the end; the append_ forms add to a string.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace valdrin_cli {

// bytes as a JSON string, quotes included. Each byte is the character of the
// same value: ASCII as it is, 0x80..0xFF as U+0080..U+00FF in UTF-8, so
// that any text survives a strict parser and comes back byte for byte by
// taking every character's value. Quote, backslash and control characters
// are escaped. At most json_string_max(bytes.size()) bytes.
char *put_json_string(char *p, std::string_view bytes);
constexpr size_t json_string_max(size_t n) { return 2 + 6 * n; } // "\u00XX" a byte
void append_json_string(std::string &out, std::string_view bytes);

// bytes in lower-case hexadecimal, two digits each.
char *put_hex(char *p, std::string_view bytes);

// A decimal number: at most kNumberMax bytes.
constexpr size_t kNumberMax = 20;
char *put_number(char *p, long long v);
void append_number(std::string &out, long long v);

// s as it is.
inline char *put(char *p, std::string_view s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

} // namespace valdrin_cli
