// SPDX-License-Identifier: MIT
// The routines the library itself does not call, for the tests, the fuzz
// targets and tools/find_master: the enciphering direction of the stream
// cipher and the writer's codec routines, which the writer in write.cpp
// replaces with one pass from text bytes to symbols. They are built into the
// static library valdrin_test_support (tests/oracle/), never into the
// shipped libraries.
// The routines follow the contract of codec.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "codec.h"
#include "stream.h"

namespace valdrin {

// Enciphers in into out and writes a terminating zero. A cipher byte of 0
// cannot be carried in a text: it is dropped while the running key still
// advances over it, so the output is shorter than the input. The first
// in.size() bytes of out are cleared before the result is written.
// out_size must be at least in.size() + 1; otherwise nothing is written.
// Returns the output length, or -1.
ptrdiff_t stream_encrypt(std::string_view in, char *out, size_t out_size, cipher_params p);

// Three decimal digits per byte, "001" to "255" (a text holds no zero byte).
ptrdiff_t bytes_to_triplets(std::string_view in, char *out, size_t out_size);

// Whether every group of three characters is a triplet a writer makes,
// "001" to "255"; false as well when the length is not a multiple of 3.
bool triplets_valid(std::string_view in);

// One symbol per digit; -1 as well when the input holds a character other
// than a digit. An empty input leaves out exactly as it was.
ptrdiff_t digits_to_symbols(std::string_view in, char *out, size_t out_size);

} // namespace valdrin
