// SPDX-License-Identifier: MIT
// The table of the one-pass reader's levels, and which of them runs: the
// fastest the CPU has, picked at the first reading, or one picked by hand.
#include <iterator>

#include "one_pass/one_pass.h"

namespace valdrin {
namespace {

bool always() { return true; }

// Fastest first; detection takes the first row that runs. The portable row
// is last and runs everywhere.
constexpr reader_level kLevels[] = {
#if VALDRIN_LEVELS_X86
    {"avx512", "avx512f avx512bw avx512vl avx512vbmi", avx512::runs, avx512::read_one_pass},
    {"avx2", "avx2", avx2::runs, avx2::read_one_pass},
    {"ssse3", "ssse3", ssse3::runs, ssse3::read_one_pass},
#endif
#if VALDRIN_LEVEL_WASM
    {"wasm_simd128", "", wasm_simd128::runs, wasm_simd128::read_one_pass},
#endif
    {"portable", "", always, portable::read_one_pass},
};

// The first reading picks the level, then reads at it. Threads that read
// first at once all pick the same.
ptrdiff_t pick_and_read(std::string_view code, char *text, cipher_params *header)
{
    const one_pass_reader read = fastest_reader_level().read;
    g_one_pass_reader.store(read, std::memory_order_relaxed);
    return read(code, text, header);
}

} // namespace

std::atomic<one_pass_reader> g_one_pass_reader{pick_and_read};

std::span<const reader_level> reader_levels() { return kLevels; }

const reader_level *find_reader_level(std::string_view name)
{
    for (const reader_level &level : kLevels)
        if (name == level.name)
            return &level;
    return nullptr;
}

const reader_level &fastest_reader_level()
{
    for (const reader_level &level : kLevels)
        if (level.runs())
            return level;
    return kLevels[std::size(kLevels) - 1];
}

bool use_reader_level(const reader_level &level)
{
    if (!level.runs())
        return false;
    g_one_pass_reader.store(level.read, std::memory_order_relaxed);
    return true;
}

ptrdiff_t read_at_level(std::string_view code, char *text, cipher_params *header, const reader_level &level)
{
    return level.runs() ? level.read(code, text, header) : -1;
}

} // namespace valdrin
