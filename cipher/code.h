// SPDX-License-Identifier: MIT
// The code string: its layout, the master parameters, reading and writing.
// The writer is in write.cpp, the general reader and the legacy reading in
// read_general.cpp, the one-pass reader in one_pass/, the diagnosis and
// the checked reading in diagnose.cpp.
//
// Digit layout, with no separators: key field (9 digits), multiplier field
// (15), addend field (15), then the body, three digits per text byte. Each
// header field is the zero-padded decimal text of its code parameter (widths
// 3, 5 and 5) enciphered under the master parameters; the body is the text
// enciphered under the code parameters. Every digit is then written as its
// symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reading.h"
#include "stream.h"
#include "valdrin_config.h"

namespace valdrin {

inline constexpr size_t kHeaderDigits = 39;
inline constexpr size_t kMaxText = 73;
inline constexpr size_t kMaxCode = kHeaderDigits + 3 * kMaxText; // 258
inline constexpr size_t kMaxCodeInput = 259;                     // longest code the legacy reader takes

inline constexpr cipher_params kMaster{VALDRIN_MASTER_KEY, VALDRIN_MASTER_MULTIPLIER, VALDRIN_MASTER_ADDEND};

// The parts of a code string, numbered as the public interface numbers them.
enum class code_field : int { none = 0, key = 1, multiplier = 2, addend = 3, body = 4 };

// A header field: where its digits lie, the width of its header text, and
// the values a writer puts there.
struct header_field {
    code_field field;
    size_t start;   // first digit
    size_t digits;  // 3 per cipher byte
    unsigned width; // characters of the header text
    int32_t min, max;
};

inline constexpr header_field kFields[3] = {
    {code_field::key, 0, 9, 3, kKeyMin, kKeyMax},
    {code_field::multiplier, 9, 15, 5, kMultiplierMin, kMultiplierMax},
    {code_field::addend, 24, 15, 5, kAddendMin, kAddendMax},
};
static_assert(kFields[2].start + kFields[2].digits == kHeaderDigits);
static_assert(kFields[0].digits == 3 * kFields[0].width && kFields[1].digits == 3 * kFields[1].width &&
              kFields[2].digits == 3 * kFields[2].width);

// What a checked reading rejects.
enum class code_error : int {
    none = 0,
    length = -1, // not 39 + 3n symbols with n <= 73
    symbol = -2, // a character outside the alphabet
    header = -3, // a header triplet or header text no writer makes
    body = -4,   // a body triplet no writer makes, or a zero text byte
};

// The legacy reading, which validates nothing: a code of 39 to 259
// characters decodes to some text; any other length gives the empty text; a
// character outside the alphabet reads as digit 0. text holds kMaxText + 1
// bytes; nothing after the text's terminator is written, and the code is
// read whole before text is written, so the two may share a buffer. Returns
// the text length.
size_t read_code(std::string_view code, char *text);

// The checked reading: rejects whatever no writer makes, and otherwise gives
// exactly what read_code gives. With text null, only the length, the symbols
// and the header are checked and deciphered. header, when not null, receives
// the code parameters. text is written only when the code is accepted, with
// the text and its terminator and nothing after, once the code has been read.
// Returns the text length or a negative code_error.
ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header);

// Where the checked reading finds fault: the first thing no writer makes,
// with the field it lies in and the symbols concerned (position counts from
// 0; one triplet is 3 symbols).
struct code_fault {
    code_error error = code_error::none;
    code_field field = code_field::none;
    size_t position = 0, length = 0;
};

// The fault of a code of n symbols for its length alone, the first one the
// checked reading looks for, into *fault; false when n is a length a writer
// makes (39 + 3k, k <= kMaxText), leaving *fault as it was.
bool length_fault(size_t n, code_fault *fault);

// The checked reading step by step, stopping at the first fault: the length;
// the first foreign character; in each header field in turn, the first
// triplet that is not 001..255 or that deciphers to a character other than a
// digit, then a value outside the field's range (the whole field); in the
// body, the first triplet that is not 001..255 or that deciphers to a zero
// byte. text (kMaxText + 1 bytes) and header may be null; without with_body
// it stops after the header and returns 0. Returns the text length, or a
// negative code_error and the fault in *fault.
ptrdiff_t diagnose_code(std::string_view code, char *text, cipher_params *header, code_fault *fault,
                        bool with_body = true);

// The general reading, which read_code falls back on when the one-pass
// reader (one_pass.h) rejects a code: step by step through the codec
// routines, for any code of 39 to kMaxCodeInput symbols, validating nothing;
// it gives what read_code gives for every code. text holds kMaxText + 1
// bytes. Returns the text length.
size_t read_general(std::string_view code, char *text);

// One candidate for text under the code parameters, unverified: a byte lost
// in any of the four encipherings makes it decode to something else.
// Returns its length, or -1 when it does not fit out_size.
ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size);

// One verified attempt: the candidate is decoded again by read_code and kept
// only when that gives back exactly text. out holds kMaxCode + 1 bytes.
// Returns the code length, or -1 when the text is not carried.
ptrdiff_t attempt_code(std::string_view text, cipher_params code, char *out);

} // namespace valdrin
