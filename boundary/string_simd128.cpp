// SPDX-License-Identifier: MIT
// strnlen and memcmp for the module built with WebAssembly SIMD, in place of
// the C library's, which look at four bytes and at one byte a step: every
// exported call that takes a code measures it first (a fifth of
// valdrin_decrypt's time in the module, for the benchmark's codes), and each
// attempt compares the text it reads back with its input (a twelfth of
// valdrin_encrypt_at's). Here sixteen bytes are looked at a step. The file is
// compiled with -fno-builtin, so that no loop here becomes a call of itself.
#include <cstddef>
#include <cstdint>

#include <wasm_simd128.h>

// The loads are aligned to 16 bytes, so they may read bytes before the
// string and after its terminator, but never past the end of the linear
// memory, whose size is a whole number of 64 KiB pages: such reads are
// defined in WebAssembly and their bytes are masked off or never looked at.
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

// Every load lies inside both buffers: 16 bytes at a time, then the last 16
// bytes once more (the bytes before them are equal), or one at a time for
// fewer than 16 bytes in all.
extern "C" int memcmp(const void *a, const void *b, size_t n)
{
    const auto *p = static_cast<const unsigned char *>(a);
    const auto *q = static_cast<const unsigned char *>(b);
    if (n < 16) {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != q[i])
                return p[i] - q[i];
        return 0;
    }
    const auto first_difference = [p, q](size_t at) {
        return static_cast<uint32_t>(wasm_i8x16_bitmask(wasm_i8x16_ne(wasm_v128_load(p + at), wasm_v128_load(q + at))));
    };
    for (size_t i = 0;; i += 16) {
        const size_t at = i + 16 <= n ? i : n - 16;
        const uint32_t differ = first_difference(at);
        if (differ != 0) {
            const size_t j = at + static_cast<size_t>(__builtin_ctz(differ));
            return p[j] - q[j];
        }
        if (at + 16 == n)
            return 0;
    }
}
