// SPDX-License-Identifier: MIT
// strnlen for the module built with WebAssembly SIMD, in place of the C
// library's, which looks for the zero four bytes at a time: every exported
// call that takes a code measures it first, and for a code of 258 symbols
// that took a fifth of valdrin_decrypt's time in the module. Here sixteen
// bytes are compared at a time.
//
// The loads are aligned to 16 bytes, so they may read bytes before the
// string and after its terminator, but never past the end of the linear
// memory, whose size is a whole number of 64 KiB pages: such reads are
// defined in WebAssembly and their bytes are masked off or never looked at.
#include <cstddef>
#include <cstdint>

#include <wasm_simd128.h>

extern "C" size_t strnlen(const char *s, size_t max_size)
{
    if (max_size == 0)
        return 0;
    const auto at = reinterpret_cast<uintptr_t>(s);
    const auto skip = static_cast<unsigned>(at & 15u);
    const v128_t zero = wasm_i8x16_splat(0);
    // The first block, from the 16-byte boundary at or before s: the bytes
    // before s are shifted out of the mask.
    const auto *first = reinterpret_cast<const void *>(at - skip);
    auto zeros = static_cast<uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(first), zero))) >> skip;
    size_t n = 0; // where the block looked at starts, from s
    for (size_t next = 16 - skip; zeros == 0; next += 16) {
        if (next >= max_size)
            return max_size;
        n = next;
        zeros = static_cast<uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(s + n), zero)));
    }
    const size_t length = n + static_cast<size_t>(__builtin_ctz(zeros));
    return length < max_size ? length : max_size;
}
