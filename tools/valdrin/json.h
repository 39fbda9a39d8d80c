// SPDX-License-Identifier: MIT
// The pieces of the tool's JSON Lines output, written straight into the
// output buffer: strict JSON, one object a line.
#pragma once

#include <string>
#include <string_view>

namespace valdrin_cli {

// bytes as a JSON string, quotes included. Each byte is the character of the
// same value: ASCII as it is, 0x80..0xFF as U+0080..U+00FF in UTF-8, so
// that any text survives a strict parser and comes back byte for byte by
// taking every character's value. Quote, backslash and control characters
// are escaped.
void append_json_string(std::string &out, std::string_view bytes);

// bytes in lower-case hexadecimal, two digits each.
void append_hex(std::string &out, std::string_view bytes);

// A decimal number.
void append_number(std::string &out, long long v);

} // namespace valdrin_cli
