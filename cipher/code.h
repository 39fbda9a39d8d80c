// The code string: its layout, the master parameters, reading and writing.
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

#include "stream.h"
#include "valdrin_config.h"

namespace valdrin {

inline constexpr size_t kHeaderDigits = 39;
inline constexpr size_t kMaxText = 73;
inline constexpr size_t kMaxCode = kHeaderDigits + 3 * kMaxText; // 258
inline constexpr size_t kMaxCodeInput = 259; // longest code the legacy reader takes

inline constexpr cipher_params kMaster{VALDRIN_MASTER_KEY, VALDRIN_MASTER_MULTIPLIER,
                                       VALDRIN_MASTER_ADDEND};

// The ranges a writer's header texts lie in.
inline constexpr int32_t kKeyMin = 256, kKeyMax = 999;
inline constexpr int32_t kMultiplierMin = 0, kMultiplierMax = 99999;
inline constexpr int32_t kAddendMin = 2816, kAddendMax = 46328;

// A UTC clock reading, as the platform reports it.
struct utc_reading {
    uint16_t year, month, day, hour, minute, second, millisecond;
    friend bool operator==(const utc_reading &, const utc_reading &) = default;
};

// Whether t is a real Gregorian calendar time in the years 1601 to 30827.
bool calendar_valid(const utc_reading &t);

// The code parameters of a reading: key = milliseconds (plus 256 below 256),
// multiplier = ((year - 1900) * 12 + month) * 30 + day + 11 * key,
// addend = (hour * 23 + minute) * 60 + second + 11 * key.
// A multiplier outside 0..99999 (before 4 February 1892 or after 28 February
// 2147) would not fit its five header digits; it is carried modulo 65536,
// which leaves the body unchanged, since the cipher uses only its low 16 bits.
cipher_params code_params(const utc_reading &t);

// What a checked reading rejects.
enum class code_error : int {
    length = -1, // not 39 + 3n symbols with n <= 73
    symbol = -2, // a character outside the alphabet
    header = -3, // a header triplet or header text no writer makes
    body = -4,   // a body triplet no writer makes, or a zero text byte
};

// The legacy reading, which validates nothing: a code of 39 to 259
// characters decodes to some text; any other length gives the empty text; a
// character outside the alphabet reads as digit 0. text holds kMaxText + 1
// bytes. Returns the text length.
size_t read_code(std::string_view code, char *text);

// The checked reading: rejects whatever no writer makes, and otherwise gives
// exactly what read_code gives. With text null, only the length, the symbols
// and the header are checked and deciphered. header, when not null, receives
// the code parameters. Returns the text length or a negative code_error.
ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header);

// One candidate for text under the code parameters, unverified: a byte lost
// in any of the four encipherings makes it decode to something else.
// Returns its length, or -1 when it does not fit out_size.
ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size);

// One verified attempt: the candidate is decoded again by read_code and kept
// only when that gives back exactly text. out holds kMaxCode + 1 bytes.
// Returns the code length, or -1 when the text is not carried.
ptrdiff_t attempt_code(std::string_view text, cipher_params code, char *out);

// A source of UTC readings; false when there is none.
using clock_fn = bool (*)(void *context, utc_reading *now);

// Attempts at successive clock readings, back to back, until one passes.
// A reading that gives the parameters of the attempt before it would build
// the same failed candidate, so the clock is read again instead. text holds
// at most kMaxText bytes; out at least 39 + 3 * text.size() + 1. out is
// written once, at the end. Returns the code length, or -1 when the clock
// fails.
ptrdiff_t encrypt_code(std::string_view text, char *out, clock_fn clock, void *context);

} // namespace valdrin
