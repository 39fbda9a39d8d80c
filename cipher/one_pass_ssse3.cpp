// SPDX-License-Identifier: MIT
// The SSSE3 level of the one-pass reader: four groups a load, by byte
// shuffles; the key in the lanes.
#include "one_pass_lanes.h"

#if VALDRIN_LEVELS_X86
#  include <immintrin.h>

namespace valdrin::ssse3 {
namespace {

// What the loads of groups_by_four found wrong, gathered without a branch:
// nonzero bits in symbols for a loaded character that is not in the
// alphabet, and bits above the lowest 8 of a 32-bit lane in sums (each
// group's sum | (sum - 1)) for a group outside 001..255. Every load lies
// within the code, so all 16 of its characters are checked.
struct group_faults {
    __m128i symbols = _mm_setzero_si128(), sums = _mm_setzero_si128();
    bool any() const
    {
        const __m128i faults = _mm_or_si128(symbols, _mm_andnot_si128(_mm_set1_epi32(255), sums));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(faults, _mm_setzero_si128())) != 0xffff;
    }
};

// The cipher bytes of the four groups in the 12 symbols from p + Skip (16
// are read from p), and their faults.
template <int Skip>
[[gnu::target("ssse3"), gnu::always_inline]] inline uint32_t four_groups(const unsigned char *p, group_faults *bad)
{
    static_assert(Skip == 0 || Skip == 4);
    constexpr char k = Skip;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i nibble = _mm_set1_epi8(15);
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kNibbleSlots.high));
    const __m128i slot = _mm_xor_si128(_mm_and_si128(v, nibble),
                                       _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), nibble)));
    const __m128i symbol = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kNibbleSlots.symbol));
    const __m128i digit = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kNibbleSlots.digit));
    bad->symbols = _mm_or_si128(bad->symbols, _mm_xor_si128(_mm_shuffle_epi8(symbol, slot), v));
    const __m128i spread = _mm_shuffle_epi8(_mm_shuffle_epi8(digit, slot),
                                            _mm_setr_epi8(k, k + 1, k + 2, -1, k + 3, k + 4, k + 5, -1, k + 6, k + 7,
                                                          k + 8, -1, k + 9, k + 10, k + 11, -1));
    const __m128i weights = _mm_setr_epi8(100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0);
    const __m128i sums = _mm_madd_epi16(_mm_maddubs_epi16(spread, weights), _mm_set1_epi16(1));
    bad->sums = _mm_or_si128(bad->sums, _mm_or_si128(sums, _mm_sub_epi32(sums, _mm_set1_epi32(1))));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(
        _mm_shuffle_epi8(sums, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
}

// Eight groups, as a block: the four from low and the four from high + 4.
[[gnu::target("ssse3"), gnu::always_inline]] inline uint64_t eight_groups(const unsigned char *low,
                                                                          const unsigned char *high, group_faults *bad)
{
    return four_groups<0>(low, bad) | uint64_t{four_groups<4>(high, bad)} << 32;
}

// read_groups four groups at a time, every group in one load of 16 symbols
// that starts at a group or ends at the end of the code (at least 39
// symbols). Each later read of the cipher bytes is as wide as one store and
// in its place, so that it is forwarded from the store rather than waiting
// for it: the header's 13 bytes go into head in one store, and the body in
// 8-byte stores, one for each block that decipher_body reads; the last block,
// from loads that end at the end, is shifted down to its place and ends in
// zeros.
[[gnu::target("ssse3")]] bool groups_by_four(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits == 39, "the header's four loads below");
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t size = code.size();
    group_faults bad;
    const uint32_t first = four_groups<0>(s, &bad);       // groups 0 to 3
    const uint32_t second = four_groups<0>(s + 12, &bad); // 4 to 7
    const uint32_t third = four_groups<4>(s + 20, &bad);  // 8 to 11
    const uint32_t fourth = four_groups<4>(s + 23, &bad); // 9 to 12
    _mm_storeu_si128(reinterpret_cast<__m128i *>(head),
                     _mm_setr_epi32(static_cast<int>(first), static_cast<int>(second), static_cast<int>(third),
                                    static_cast<int>(fourth >> 24)));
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

} // namespace valdrin::ssse3
#endif
