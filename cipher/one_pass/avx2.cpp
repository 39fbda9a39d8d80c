// SPDX-License-Identifier: MIT
// The AVX2 level of the one-pass reader: the SSSE3 level's shuffles in both
// halves of a register, eight groups a step, and the whole pass compiled for
// AVX2, where the compiler's code for the key stream is shorter.
#include "lanes.h"

#if VALDRIN_LEVELS_X86
#  include <immintrin.h>

namespace valdrin::avx2 {
namespace {

// The SSSE3 level's shuffles::four in each 128-bit half of an AVX2 register,
// the low half from low + SkipLow and the high half from high + SkipHigh (16
// symbols are read from each), with the same faults gathered in twice the
// width.
struct wide_faults {
    __m256i symbols, sums; // set to zero by the caller, which has AVX2
    [[gnu::target("avx2")]] bool any() const
    {
        const __m256i faults = _mm256_or_si256(symbols, _mm256_andnot_si256(_mm256_set1_epi32(255), sums));
        return !_mm256_testz_si256(faults, faults);
    }
};

// A 16-byte table in both halves.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i both(const uint8_t *t)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t)));
}

template <int SkipLow, int SkipHigh>
[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t eight_wide(const unsigned char *low,
                                                                       const unsigned char *high, wide_faults *bad)
{
    static_assert((SkipLow == 0 || SkipLow == 4) && (SkipHigh == 0 || SkipHigh == 4));
    constexpr char a = SkipLow, b = SkipHigh;
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
    const __m256i nibble = _mm256_set1_epi8(15);
    const __m256i slot = _mm256_xor_si256(
        _mm256_and_si256(v, nibble),
        _mm256_shuffle_epi8(both(kNibbleSlots.high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
    bad->symbols = _mm256_or_si256(bad->symbols,
                                   _mm256_xor_si256(_mm256_shuffle_epi8(both(kNibbleSlots.symbol), slot), v));
    const __m256i spread = _mm256_shuffle_epi8(_mm256_shuffle_epi8(both(kNibbleSlots.digit), slot),
                                               _mm256_setr_epi8(a, a + 1, a + 2, -1, a + 3, a + 4, a + 5, -1, a + 6,
                                                                a + 7, a + 8, -1, a + 9, a + 10, a + 11, -1, b, b + 1,
                                                                b + 2, -1, b + 3, b + 4, b + 5, -1, b + 6, b + 7, b + 8,
                                                                -1, b + 9, b + 10, b + 11, -1));
    const __m256i weights = _mm256_setr_epi8(100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0,
                                             100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0);
    const __m256i sums = _mm256_madd_epi16(_mm256_maddubs_epi16(spread, weights), _mm256_set1_epi16(1));
    bad->sums = _mm256_or_si256(bad->sums, _mm256_or_si256(sums, _mm256_sub_epi32(sums, _mm256_set1_epi32(1))));
    // The low byte of each sum to the first four bytes of its half, then the
    // halves side by side.
    const __m256i packed = _mm256_shuffle_epi8(sums, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                      -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1,
                                                                      -1, -1, -1, -1, -1, -1));
    return static_cast<uint64_t>(
        _mm_cvtsi128_si64(_mm_unpacklo_epi32(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1))));
}

// read_groups as groups_by_four (lanes.h) does it, eight groups a
// step, from the same loads and into the same stores.
[[gnu::target("avx2")]] bool groups_by_eight(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits == 39, "the header's two loads below");
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t size = code.size();
    wide_faults bad{_mm256_setzero_si256(), _mm256_setzero_si256()};
    const uint64_t front = eight_wide<0, 4>(s, s + 8, &bad);      // groups 0 to 7
    const uint64_t back = eight_wide<4, 4>(s + 20, s + 23, &bad); // 8 to 11, 9 to 12
    _mm_storeu_si128(reinterpret_cast<__m128i *>(head),
                     _mm_set_epi64x(static_cast<long long>((back & 0xffff'ffff) | (back >> 56) << 32),
                                    static_cast<long long>(front)));
    const size_t groups = size / 3;
    size_t g = kHeaderDigits / 3;
    for (; g + kBlock < groups; g += kBlock) {
        const uint64_t block = eight_wide<0, 4>(s + 3 * g, s + 3 * g + 8, &bad);
        std::memcpy(c + g, &block, kBlock);
    }
    if (g < groups) { // 1 to 8 groups are left
        const uint64_t block = eight_wide<0, 4>(s + size - 24, s + size - 16, &bad) >> 8 * (kBlock - (groups - g));
        std::memcpy(c + g, &block, kBlock);
    }
    return !bad.any();
}

} // namespace

// The alphabet has a table arrangement, and the CPU the instructions.
bool runs() { return kNibbleSlots.found && __builtin_cpu_supports("avx2"); }

[[gnu::target("avx2")]] ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<groups_by_eight, lane_key>(code, text, header);
}

} // namespace valdrin::avx2
#endif
