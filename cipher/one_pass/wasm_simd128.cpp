// SPDX-License-Identifier: MIT
// The WebAssembly SIMD level of the one-pass reader (a build with
// -msimd128): the SSSE3 level's groups with the 128-bit swizzle, four groups
// a load, from the same loads and into the same stores; the key in the lanes.
#include "lanes.h"

#if VALDRIN_LEVEL_WASM
#  include <wasm_simd128.h>

namespace valdrin::wasm_simd128 {
namespace {

// The digits of lanes K, K + 3, K + 6, K + 9 of d, one per 32-bit lane: a
// swizzle, as an index past 15 gives 0 (engines lower a general shuffle
// worse).
template <int K> inline v128_t every_third(v128_t d)
{
    return wasm_i8x16_swizzle(d,
                              wasm_i8x16_const(K, -1, -1, -1, K + 3, -1, -1, -1, K + 6, -1, -1, -1, K + 9, -1, -1, -1));
}

// The level's shuffles for groups_by_four, as in the SSSE3 level.
struct shuffles {
    struct faults {
        v128_t symbols = wasm_i32x4_splat(0), sums = wasm_i32x4_splat(0);
        bool any() const
        {
            return wasm_v128_any_true(wasm_v128_or(symbols, wasm_v128_andnot(sums, wasm_i32x4_splat(255))));
        }
    };

    template <int Skip> [[gnu::always_inline]] static uint32_t four(const unsigned char *p, faults *bad)
    {
        static_assert(Skip == 0 || Skip == 4);
        const v128_t v = wasm_v128_load(p);
        const v128_t high = wasm_v128_load(kNibbleSlots.high);
        const v128_t slot = wasm_v128_xor(wasm_v128_and(v, wasm_i8x16_splat(15)),
                                          wasm_i8x16_swizzle(high, wasm_u8x16_shr(v, 4)));
        bad->symbols = wasm_v128_or(bad->symbols,
                                    wasm_v128_xor(wasm_i8x16_swizzle(wasm_v128_load(kNibbleSlots.symbol), slot), v));
        const v128_t digits = wasm_i8x16_swizzle(wasm_v128_load(kNibbleSlots.digit), slot);
        // Below 1000, so the products and sums fit the low 16 bits of each lane.
        const v128_t sums = wasm_i16x8_add(
            wasm_i16x8_add(wasm_i16x8_mul(every_third<Skip>(digits), wasm_i32x4_splat(100)),
                           wasm_i16x8_mul(every_third<Skip + 1>(digits), wasm_i32x4_splat(10))),
            every_third<Skip + 2>(digits));
        bad->sums = wasm_v128_or(bad->sums, wasm_v128_or(sums, wasm_i32x4_sub(sums, wasm_i32x4_splat(1))));
        const v128_t low_bytes = wasm_i8x16_swizzle(
            sums, wasm_i8x16_const(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
        return static_cast<uint32_t>(wasm_i32x4_extract_lane(low_bytes, 0));
    }

    static void store_head(uint8_t *head, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        wasm_v128_store(head, wasm_u32x4_make(a, b, c, d));
    }
};

bool read_groups(std::string_view code, uint8_t *c, uint8_t *head) { return groups_by_four<shuffles>(code, c, head); }

// put_text with 16-byte loads and stores and no loop: the compiler makes
// put_text's loop a memory.copy, which V8 runs as a call out of the module;
// this took 5% off valdrin_decrypt in the module (side by side under Node
// 20). The text's n bytes and its terminator (blocks holds zeros after the
// text) go into text, nothing after it.
[[gnu::always_inline]] inline void put_text_wide(const uint8_t *blocks, size_t n, char *text)
{
    static_assert(kMaxText + 1 <= 5 * 16, "four whole stores and the last");
    const size_t size = n + 1;
    if (size >= 16) {
        for (size_t at = 0; at < 64; at += 16) // four fixed steps, unrolled: no loop is left
            if (at + 16 <= size)
                wasm_v128_store(text + at, wasm_v128_load(blocks + at));
        wasm_v128_store(text + size - 16, wasm_v128_load(blocks + size - 16));
    } else if (size >= 8) {
        wasm_v128_store64_lane(text, wasm_v128_load64_zero(blocks), 0);
        wasm_v128_store64_lane(text + size - 8, wasm_v128_load64_zero(blocks + size - 8), 0);
    } else if (size >= 4) {
        wasm_v128_store32_lane(text, wasm_v128_load32_zero(blocks), 0);
        wasm_v128_store32_lane(text + size - 4, wasm_v128_load32_zero(blocks + size - 4), 0);
    } else { // 1 to 3 bytes: the first, the middle and the last
        text[0] = static_cast<char>(blocks[0]);
        text[size / 2] = static_cast<char>(blocks[size / 2]);
        text[size - 1] = static_cast<char>(blocks[size - 1]);
    }
}

// decipher_body_in_lanes with every byte in a 16-bit lane from its load to
// its store: WebAssembly has no 8-byte vectors, and the compiler widens one a
// lane at a time.
[[gnu::always_inline]] inline bool decipher_body_in_wide_lanes(uint8_t *c, size_t n, cipher_params p, char *text)
{
    const key_block block{key_step(p)};
    auto r = static_cast<uint16_t>(first_key(p));
    const lanes zero{};
    lanes zeros{}; // all ones in a lane that gave a zero text byte
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const lanes plain = block.decipher_lanes(reinterpret_cast<lanes>(wasm_u16x8_load8x8(c + i)), &r);
        zeros |= reinterpret_cast<lanes>(plain == zero);
        wasm_v128_store64_lane(c + i, wasm_u8x16_narrow_i16x8(plain, plain), 0);
    }
    // The last block, 0 to 7 bytes of text and zeros after them.
    const lanes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const lanes in_text = reinterpret_cast<lanes>(lane < static_cast<uint16_t>(n - i));
    const lanes plain = block.decipher_lanes(reinterpret_cast<lanes>(wasm_u16x8_load8x8(c + i)), &r) & in_text;
    zeros |= reinterpret_cast<lanes>(plain == zero) & in_text;
    wasm_v128_store64_lane(c + i, wasm_u8x16_narrow_i16x8(plain, plain), 0);
    if (wasm_v128_any_true(zeros))
        return false;
    put_text_wide(c, n, text);
    return true;
}

// field_value the same way.
template <size_t Width> [[gnu::always_inline]] inline int32_t field_value_in_wide_lanes(const uint8_t *c, bool *bad)
{
    static_assert(Width <= kMaxFieldWidth);
    const auto cipher = reinterpret_cast<lanes>(wasm_u16x8_load8x8(c));
    const lanes digits = (cipher ^ (master_keys(cipher) >> 8)) - '0';
    const lanes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const lanes off = reinterpret_cast<lanes>(digits > 9) & reinterpret_cast<lanes>(lane < uint16_t{Width});
    *bad |= wasm_v128_any_true(off);
    const auto x = static_cast<uint64_t>(wasm_i64x2_extract_lane(wasm_u8x16_narrow_i16x8(digits, digits), 0));
    return digits_value<Width>(x);
}

// The header and the body, each in 16-bit lanes.
struct wasm_key {
    template <size_t Width> [[gnu::always_inline]] static int32_t field(const uint8_t *bytes, bool *bad)
    {
        return field_value_in_wide_lanes<Width>(bytes, bad);
    }
    [[gnu::always_inline]] static bool body(uint8_t *c, size_t n, cipher_params p, char *text)
    {
        return decipher_body_in_wide_lanes(c, n, p, text);
    }
};

} // namespace

// The alphabet has a table arrangement; every engine that loads the module
// runs the instructions.
bool runs() { return kNibbleSlots.found; }

ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<read_groups, wasm_key>(code, text, header);
}

} // namespace valdrin::wasm_simd128
#endif
