// SPDX-License-Identifier: MIT
// The WebAssembly SIMD level of the one-pass reader (a build with
// -msimd128): the SSSE3 level's groups with the 128-bit swizzle, four groups
// a load, from the same loads and into the same stores; the key in the lanes.
#include "one_pass_lanes.h"

#if VALDRIN_LEVEL_WASM
#  include <wasm_simd128.h>

namespace valdrin::wasm_simd128 {
namespace {

using bytes16 = uint8_t __attribute__((vector_size(16)));

// What the loads found wrong, as in the SSSE3 level: nonzero bits in symbols
// for a character outside the alphabet, bits above the lowest 8 of a 32-bit
// lane in sums for a group outside 001..255.
struct group_faults {
    v128_t symbols = wasm_i32x4_splat(0), sums = wasm_i32x4_splat(0);
    bool any() const
    {
        return wasm_v128_any_true(wasm_v128_or(symbols, wasm_v128_andnot(sums, wasm_i32x4_splat(255))));
    }
};

// The digits of lanes K, K + 3, K + 6, K + 9 of d, one per 32-bit lane.
template <int K> inline v128_t every_third(v128_t d)
{
    const bytes16 zero{};
    return reinterpret_cast<v128_t>(__builtin_shufflevector(reinterpret_cast<bytes16>(d), zero, K, 16, 16, 16, K + 3,
                                                            16, 16, 16, K + 6, 16, 16, 16, K + 9, 16, 16, 16));
}

// The cipher bytes of the four groups in the 12 symbols from p + Skip (16
// are read from p), and their faults.
template <int Skip> [[gnu::always_inline]] inline uint32_t four_groups(const unsigned char *p, group_faults *bad)
{
    static_assert(Skip == 0 || Skip == 4);
    const v128_t v = wasm_v128_load(p);
    const v128_t high = wasm_v128_load(kNibbleSlots.high);
    const v128_t slot = wasm_v128_xor(wasm_v128_and(v, wasm_i8x16_splat(15)),
                                      wasm_i8x16_swizzle(high, wasm_u8x16_shr(v, 4)));
    bad->symbols = wasm_v128_or(bad->symbols,
                                wasm_v128_xor(wasm_i8x16_swizzle(wasm_v128_load(kNibbleSlots.symbol), slot), v));
    const v128_t digits = wasm_i8x16_swizzle(wasm_v128_load(kNibbleSlots.digit), slot);
    const v128_t sums = wasm_i32x4_add(
        wasm_i32x4_add(wasm_i32x4_mul(every_third<Skip>(digits), wasm_i32x4_splat(100)),
                       wasm_i32x4_mul(every_third<Skip + 1>(digits), wasm_i32x4_splat(10))),
        every_third<Skip + 2>(digits));
    bad->sums = wasm_v128_or(bad->sums, wasm_v128_or(sums, wasm_i32x4_sub(sums, wasm_i32x4_splat(1))));
    const bytes16 zero{};
    const v128_t low_bytes = reinterpret_cast<v128_t>(__builtin_shufflevector(
        reinterpret_cast<bytes16>(sums), zero, 0, 4, 8, 12, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16));
    return static_cast<uint32_t>(wasm_i32x4_extract_lane(low_bytes, 0));
}

// Eight groups, as a block: the four from low and the four from high + 4.
[[gnu::always_inline]] inline uint64_t eight_groups(const unsigned char *low, const unsigned char *high,
                                                    group_faults *bad)
{
    return four_groups<0>(low, bad) | uint64_t{four_groups<4>(high, bad)} << 32;
}

// read_groups as the SSSE3 level's groups_by_four does it.
bool groups_by_four(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits == 39, "the header's four loads below");
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t size = code.size();
    group_faults bad;
    const uint32_t first = four_groups<0>(s, &bad);       // groups 0 to 3
    const uint32_t second = four_groups<0>(s + 12, &bad); // 4 to 7
    const uint32_t third = four_groups<4>(s + 20, &bad);  // 8 to 11
    const uint32_t fourth = four_groups<4>(s + 23, &bad); // 9 to 12
    wasm_v128_store(head, wasm_u32x4_make(first, second, third, fourth >> 24));
    const size_t groups = size / 3;
    size_t g = kHeaderDigits / 3;
    for (; g + kBlock < groups; g += kBlock) {
        const uint64_t block = eight_groups(s + 3 * g, s + 3 * g + 8, &bad);
        std::memcpy(c + g, &block, kBlock);
    }
    if (g < groups) { // 1 to 8 groups are left
        const uint64_t block = eight_groups(s + size - 24, s + size - 16, &bad) >> 8 * (kBlock - (groups - g));
        std::memcpy(c + g, &block, kBlock);
    }
    return !bad.any();
}

} // namespace

ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<groups_by_four, lane_key>(code, text, header);
}

} // namespace valdrin::wasm_simd128
#endif
