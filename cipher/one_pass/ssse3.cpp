// SPDX-License-Identifier: MIT
// The SSSE3 level of the one-pass reader: four groups a load, by byte
// shuffles; the key in the lanes.
#include "lanes.h"

#if VALDRIN_LEVELS_X86
#  include <immintrin.h>

namespace valdrin::ssse3 {
namespace {

// The level's shuffles for groups_by_four. faults: nonzero bits in symbols
// for a loaded character that is not in the alphabet, and bits above the
// lowest 8 of a 32-bit lane in sums (each group's sum | (sum - 1)) for a
// group outside 001..255, gathered without a branch. Every load lies within
// the code, so all 16 of its characters are checked.
struct shuffles {
    struct faults {
        __m128i symbols = _mm_setzero_si128(), sums = _mm_setzero_si128();
        bool any() const
        {
            const __m128i f = _mm_or_si128(symbols, _mm_andnot_si128(_mm_set1_epi32(255), sums));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(f, _mm_setzero_si128())) != 0xffff;
        }
    };

    template <int Skip> [[gnu::target("ssse3")]] static uint32_t four(const unsigned char *p, faults *bad)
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
                                                _mm_setr_epi8(k, k + 1, k + 2, -1, k + 3, k + 4, k + 5, -1, k + 6,
                                                              k + 7, k + 8, -1, k + 9, k + 10, k + 11, -1));
        const __m128i weights = _mm_setr_epi8(100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0, 100, 10, 1, 0);
        const __m128i sums = _mm_madd_epi16(_mm_maddubs_epi16(spread, weights), _mm_set1_epi16(1));
        bad->sums = _mm_or_si128(bad->sums, _mm_or_si128(sums, _mm_sub_epi32(sums, _mm_set1_epi32(1))));
        return static_cast<uint32_t>(_mm_cvtsi128_si32(
            _mm_shuffle_epi8(sums, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1))));
    }

    static void store_head(uint8_t *head, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(head), _mm_setr_epi32(static_cast<int>(a), static_cast<int>(b),
                                                                           static_cast<int>(c), static_cast<int>(d)));
    }
};

// Flattened, so that the shuffles are inlined into the loads' loop.
[[gnu::target("ssse3"), gnu::flatten]] bool read_groups(std::string_view code, uint8_t *c, uint8_t *head)
{
    return groups_by_four<shuffles>(code, c, head);
}

} // namespace

// The alphabet has a table arrangement, and the CPU the instructions.
bool runs() { return kNibbleSlots.found && __builtin_cpu_supports("ssse3"); }

ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<read_groups, lane_key>(code, text, header);
}

} // namespace valdrin::ssse3
#endif
