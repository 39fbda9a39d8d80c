// SPDX-License-Identifier: MIT
// Which level of the one-pass reader runs: the fastest the CPU has, picked at
// the first reading, or one picked by hand.
#include "one_pass.h"

#include "one_pass_parts.h"

namespace valdrin {
namespace {

one_pass_reader reader_of(reader_level level)
{
    switch (level) {
    case reader_level::portable: return portable::read_one_pass;
#if VALDRIN_LEVELS_X86
    case reader_level::ssse3: return ssse3::read_one_pass;
    case reader_level::avx2: return avx2::read_one_pass;
#endif
#if VALDRIN_LEVEL_WASM
    case reader_level::wasm_simd128: return wasm_simd128::read_one_pass;
#endif
    default: return nullptr;
    }
}

// The first reading picks the level, then reads at it. Threads that read
// first at once all pick the same.
ptrdiff_t pick_and_read(std::string_view code, char *text, cipher_params *header)
{
    const reader_level level = fastest_reader_level();
    g_one_pass_reader.store(reader_of(level), std::memory_order_relaxed);
    return read_one_pass(code, text, header, level);
}

} // namespace

std::atomic<one_pass_reader> g_one_pass_reader{pick_and_read};

const char *reader_level_name(reader_level level)
{
    switch (level) {
    case reader_level::portable: return "portable";
    case reader_level::ssse3: return "ssse3";
    case reader_level::avx2: return "avx2";
    case reader_level::wasm_simd128: return "wasm_simd128";
    }
    return "unknown";
}

bool reader_level_runs(reader_level level)
{
    switch (level) {
    case reader_level::portable: return true;
#if VALDRIN_LEVELS_X86
    case reader_level::ssse3: return kNibbleSlots.found && __builtin_cpu_supports("ssse3");
    case reader_level::avx2: return kNibbleSlots.found && __builtin_cpu_supports("avx2");
#endif
#if VALDRIN_LEVEL_WASM
    case reader_level::wasm_simd128: return kNibbleSlots.found;
#endif
    default: return false;
    }
}

reader_level fastest_reader_level()
{
    for (const reader_level level : {reader_level::avx2, reader_level::wasm_simd128, reader_level::ssse3})
        if (reader_level_runs(level))
            return level;
    return reader_level::portable;
}

bool use_reader_level(reader_level level)
{
    if (!reader_level_runs(level))
        return false;
    g_one_pass_reader.store(reader_of(level), std::memory_order_relaxed);
    return true;
}

reader_level reader_level_in_use()
{
    const one_pass_reader read = g_one_pass_reader.load(std::memory_order_relaxed);
    for (const reader_level level : kReaderLevels)
        if (reader_level_runs(level) && reader_of(level) == read)
            return level;
    return fastest_reader_level(); // none picked yet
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
