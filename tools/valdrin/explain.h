// What is wrong with a code string the library rejected, in a user's words:
// the length, the first character outside the alphabet and its position, the
// header field or the text byte that no writer makes. Worked out through the
// public interface alone, so it holds for whatever alphabet and master
// parameters the library was built with.
#pragma once

#include <string>
#include <string_view>

namespace valdrin_cli {

// Whether c is one of the library's code symbols.
bool is_code_symbol(unsigned char c);

// A character as a message shows it: '#', a space, byte 0xC3.
std::string describe_char(unsigned char c);

// The reason for status, a negative VALDRIN_E_* that valdrin_decrypt or
// valdrin_inspect gave for code.
std::string explain_code(std::string_view code, int status);

} // namespace valdrin_cli
