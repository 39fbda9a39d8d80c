// SPDX-License-Identifier: MIT
// The one-pass reader: what a writer makes, read straight from symbols to
// text, at one of several levels. Every level this build holds is compiled
// in and is one row of one table (levels.cpp), fastest first: the first
// reading takes the first row whose CPU needs this CPU has, and a test or a
// fuzz target may take any row that runs by hand. Every level gives the same
// result for every code; the portable level, the last row, is the readable
// reference and runs everywhere. A new level is a file in this folder, its
// namespace below and one row.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string_view>

#include "stream.h"

// x86-64 with GCC or clang holds the SSSE3, AVX2 and AVX-512 levels, looked
// for at run time; a WebAssembly build with -msimd128 holds the 128-bit SIMD
// level, which every engine that loads the module runs. -DVALDRIN_SIMD=0
// builds the portable level alone.
#if !defined(VALDRIN_SIMD)
#  define VALDRIN_SIMD 1
#endif
#if VALDRIN_SIMD && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#  define VALDRIN_LEVELS_X86 1
#else
#  define VALDRIN_LEVELS_X86 0
#endif
#if VALDRIN_SIMD && defined(__wasm_simd128__)
#  define VALDRIN_LEVEL_WASM 1
#else
#  define VALDRIN_LEVEL_WASM 0
#endif

namespace valdrin {

// One level's reader. Each reads a code a writer makes: 39 + 3n symbols with
// n <= 73, every group a triplet 001..255, every header text its width of
// decimal digits with its value in range, no zero text byte; and returns -1
// for anything else. text holds kMaxText + 1 bytes and is written, with the
// text and its terminator and nothing after, only when a length is
// returned; header then receives the code parameters.
using one_pass_reader = ptrdiff_t (*)(std::string_view code, char *text, cipher_params *header);

// A row of the table of levels.
struct reader_level {
    const char *name;  // "avx512", "avx2", "ssse3", "wasm_simd128", "portable"
    const char *needs; // what the CPU must have, in the CPU's feature names ("" for nothing)
    bool (*runs)();    // whether this CPU has it (and the alphabet suits the level)
    one_pass_reader read;
};

// Every level this build holds, fastest first; the last is the portable one.
std::span<const reader_level> reader_levels();

// The row of that name, or null where this build holds no such level.
const reader_level *find_reader_level(std::string_view name);

// The level the first reading picks: the first row that runs.
const reader_level &fastest_reader_level();

// The level every later reading uses. Picking one that does not run changes
// nothing and gives false. Meant for tests and fuzz targets; a level set
// while another thread reads takes effect from that thread's next reading.
bool use_reader_level(const reader_level &level);

// Each level's file: its reader, and whether this CPU runs it.
namespace portable {
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header);
}
#if VALDRIN_LEVELS_X86
namespace ssse3 {
bool runs();
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header);
} // namespace ssse3
namespace avx2 {
bool runs();
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header);
} // namespace avx2
namespace avx512 {
bool runs();
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header);
} // namespace avx512
#endif
#if VALDRIN_LEVEL_WASM
namespace wasm_simd128 {
bool runs();
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header);
} // namespace wasm_simd128
#endif

// The reader of the level in use; until the first reading, one that picks
// the fastest level and then reads.
extern std::atomic<one_pass_reader> g_one_pass_reader;

// The one-pass reading at the level in use.
inline ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return g_one_pass_reader.load(std::memory_order_relaxed)(code, text, header);
}

// The one-pass reading at a given level; -1, and nothing written, at a level
// that does not run.
ptrdiff_t read_at_level(std::string_view code, char *text, cipher_params *header, const reader_level &level);

} // namespace valdrin
