// SPDX-License-Identifier: MIT
// Which level of the one-pass reader runs: the fastest the CPU has, picked at
// the first reading, or one picked by hand.
#include "one_pass.h"

#include <iterator>

namespace valdrin {
namespace {

// The first reading picks the level, then reads at it. Threads that read
// first at once all pick the same.
ptrdiff_t pick_and_read(std::string_view code, char *text, cipher_params *header)
{
    const reader_level level = fastest_reader_level();
    g_one_pass_reader.store(one_pass_reader_at(level), std::memory_order_relaxed);
    return read_one_pass(code, text, header, level);
}

constexpr const char *kLevelNames[] = {"portable", "ssse3", "avx2", "wasm_simd128"};
static_assert(std::size(kLevelNames) == std::size(kReaderLevels));

} // namespace

std::atomic<one_pass_reader> g_one_pass_reader{pick_and_read};

const char *reader_level_name(reader_level level) { return kLevelNames[static_cast<int>(level)]; }

bool reader_level_runs(reader_level level)
{
    switch (level) {
#if VALDRIN_LEVELS_X86
    case reader_level::ssse3: return ssse3::runs();
    case reader_level::avx2: return avx2::runs();
#endif
#if VALDRIN_LEVEL_WASM
    case reader_level::wasm_simd128: return wasm_simd128::runs();
#endif
    default: return level == reader_level::portable;
    }
}

reader_level fastest_reader_level()
{
    // Slowest first: the last that runs is the fastest.
    reader_level fastest = reader_level::portable;
    for (const reader_level level : {reader_level::ssse3, reader_level::wasm_simd128, reader_level::avx2})
        fastest = reader_level_runs(level) ? level : fastest;
    return fastest;
}

one_pass_reader one_pass_reader_at(reader_level level)
{
    if (!reader_level_runs(level))
        return nullptr;
    switch (level) {
#if VALDRIN_LEVELS_X86
    case reader_level::ssse3: return ssse3::read_one_pass;
    case reader_level::avx2: return avx2::read_one_pass;
#endif
#if VALDRIN_LEVEL_WASM
    case reader_level::wasm_simd128: return wasm_simd128::read_one_pass;
#endif
    default: return portable::read_one_pass;
    }
}

bool use_reader_level(reader_level level)
{
    const one_pass_reader read = one_pass_reader_at(level);
    if (read != nullptr)
        g_one_pass_reader.store(read, std::memory_order_relaxed);
    return read != nullptr;
}

// Direct calls, so that the stack's depth is seen through them.
ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header, reader_level level)
{
    if (!reader_level_runs(level))
        return -1;
    switch (level) {
#if VALDRIN_LEVELS_X86
    case reader_level::ssse3: return ssse3::read_one_pass(code, text, header);
    case reader_level::avx2: return avx2::read_one_pass(code, text, header);
#endif
#if VALDRIN_LEVEL_WASM
    case reader_level::wasm_simd128: return wasm_simd128::read_one_pass(code, text, header);
#endif
    default: return portable::read_one_pass(code, text, header);
    }
}

} // namespace valdrin
