// SPDX-License-Identifier: MIT
// The encryption loop: which readings a writer tries, and when it stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reading.h"

namespace valdrin {

// The platform's clocks: a UTC reading (false when there is none) and a
// monotonic count of milliseconds, negative when there is none. The writer
// trusts neither: the UTC clock may stand still or run back, and so may the
// monotonic one.
struct clock_source {
    bool (*utc)(void *context, utc_reading *now);
    int64_t (*monotonic_ms)(void *context);
    void *context;
};

// How long a writer waits for the clock to bring a reading that carries the
// text before it goes on from its last reading by itself.
inline constexpr int64_t kPatienceMs = 100;

// How many reads, and how many failed attempts, the writer takes while the
// monotonic clock stands still before it stops waiting: without them, a
// monotonic clock that stands still would be waited for for ever beside a
// UTC clock that never brings a reading that carries the text (one that
// stands still, moves in whole seconds or runs back). A working monotonic
// clock moves on every millisecond (every 16 ms or so on Windows), and a
// working UTC clock brings at most one new reading a millisecond, so neither
// bound ends the wait for a normal clock before kPatienceMs. 2^20 reads take
// from a few milliseconds to a few seconds under a sanitizer, and 2^12
// attempts about as long.
inline constexpr uint32_t kStillReads = uint32_t{1} << 20;
inline constexpr uint32_t kStillAttempts = uint32_t{1} << 12;

// How far past its first reading encrypt_from searches.
inline constexpr int64_t kSearchMs = 60000;

enum class encrypt_error : int {
    clock = -1,       // the clock gave no reading
    not_carried = -2, // no reading searched carries the text
};

// Attempts at from, then millisecond by millisecond up to kSearchMs later,
// until one carries the text. text holds at most kMaxText bytes; out at least
// 39 + 3 * text.size() + 1 bytes and is written once, at the end; *used (when
// not null) receives the reading. from must be a valid reading. Returns the
// code length or encrypt_error::not_carried.
ptrdiff_t encrypt_from(std::string_view text, const utc_reading &from, utc_reading *used, char *out);

// Attempts at successive clock readings, back to back, until one passes. A
// reading that gives the parameters of the attempt before it would build the
// same failed candidate, so the clock is read again instead. A clock that
// stands still, moves in whole seconds or runs back may never bring a reading
// that carries the text: after kPatienceMs without one on the monotonic
// clock, after kStillReads reads or kStillAttempts failed attempts while the
// monotonic clock stands still, or as soon as it fails or runs back, the
// writer goes on from its last reading as encrypt_from does. text and out as
// for encrypt_from. Returns the code length or a negative encrypt_error.
ptrdiff_t encrypt_code(std::string_view text, char *out, const clock_source &clock);

} // namespace valdrin
