// SPDX-License-Identifier: MIT
// What is wrong with a code string the library rejected, in a user's words,
// from the library's own diagnosis (valdrin_check): the length, the first
// character outside the alphabet, the header field or the text byte that no
// writer makes, with the symbols at fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "valdrin.h"

namespace valdrin_cli {

// Symbols in a header: a code of no text.
inline constexpr size_t kHeaderSymbols = VALDRIN_CODE_SIZE(0) - 1;

// The field's name as messages and JSON objects give it; null for
// VALDRIN_FIELD_NONE.
const char *field_name(int field);

// A character as a message shows it: '#', a space, byte 0xC3.
std::string describe_char(unsigned char c);

// The library's diagnosis of code, which it rejects. A zero byte inside code
// counts as a character outside the alphabet, where the library, reading up
// to the zero, would see a shorter code.
valdrin_diagnosis diagnose(std::string_view code);

// The reason for the diagnosis d of code.
std::string explain_code(std::string_view code, const valdrin_diagnosis &d);

} // namespace valdrin_cli
