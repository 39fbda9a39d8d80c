// SPDX-License-Identifier: MIT
// The straightforward port: the code string procedures carried out step by
// step, with every work buffer cleared to its full size before use (4096 and
// 260 bytes), every produced byte formatted into a scratch buffer and
// appended with strcat, every triplet read with atoi. It uses the library's
// alphabet and master parameters, so its codes are the library's codes; the
// benchmarks measure the library against it.
#pragma once

#include <cstdint>

namespace port {

struct reading {
    uint16_t year, month, day, hour, minute, second, millisecond;
};

// The current UTC reading: CLOCK_REALTIME broken down by gmtime_r, as the
// library reads it on Linux.
reading read_clock();

// cl_decrypt: code (39 to 259 symbols) to text; out holds 260 bytes. A code
// shorter than its header gives the empty text.
char *decrypt(const char *code, char *out);

// build_code: one candidate at the given reading; out holds 260 bytes.
char *build_code(const char *text, const reading &at, char *out);

// One verified attempt: build_code, decrypt, compare. True when the
// candidate in out (260 bytes) gives back exactly text.
bool attempt(const char *text, const reading &at, char *out);

// cl_encrypt: attempts at fresh clock readings until one passes. out holds
// 260 bytes. *readings, when not null, receives the number of readings.
char *encrypt(const char *text, char *out, unsigned *readings = nullptr);

} // namespace port
