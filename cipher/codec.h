// SPDX-License-Identifier: MIT
// Conversions between numbers, bytes, decimal digits and code symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "valdrin_config.h"

namespace valdrin {

// Every routine writes its result and a terminating zero into out, writes
// nothing when the result would not fit in out_size bytes, and returns the
// result's length, or -1 when it does not fit. The writer's direction
// (bytes to triplets, digits to symbols) is in tests/oracle/test_support.h:
// the library's writer goes from cipher bytes straight to symbols.

// The symbols for the digits 0 to 9, in digit order; ten distinct printable
// punctuation characters.
inline constexpr char kAlphabet[] = {VALDRIN_ALPHABET_CODES, '\0'};

// The digit a code symbol stands for, or -1 for a character outside the
// alphabet.
int symbol_digit(unsigned char c);

// value rendered in decimal, padded on the left with '0' to width characters.
// The padding goes in front of the text, so -5 at width 3 is "0-5"; a
// rendering longer than width is never cut.
ptrdiff_t pad_decimal(int32_t value, unsigned width, char *out, size_t out_size);

// A short text (at most 9 characters, so no overflow) read as the standard
// decimal conversion reads it: leading white space is skipped, an optional
// sign is taken, digits are read up to the first other character; a text
// without digits gives 0.
int32_t read_decimal(std::string_view text);

// One byte per group of three characters, each group read as the standard
// decimal conversion reads it (leading white space, an optional sign, digits
// up to the first other character, no digits giving 0). A group contributes
// its value's low 8 bits, nothing when those are zero ("000", "256"). An input
// whose length is not a multiple of 3 gives the empty string.
ptrdiff_t triplets_to_bytes(std::string_view in, char *out, size_t out_size);

// One digit per character; a character outside the alphabet becomes '0', so
// the output always has the input's length. An empty input leaves out
// exactly as it was.
ptrdiff_t symbols_to_digits(std::string_view in, char *out, size_t out_size);

} // namespace valdrin
