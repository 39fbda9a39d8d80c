// SPDX-License-Identifier: MIT
// The AVX-512 level of the one-pass reader (AVX-512 BW and VBMI): sixteen
// groups a step from one masked load, every symbol to its digit by one
// 128-entry byte look-up, and the whole pass compiled for AVX-512; the key
// in the lanes, as at the other SIMD levels.
#include "lanes.h"

#if VALDRIN_LEVELS_X86
#  include <immintrin.h>

#  define VALDRIN_AVX512 "avx512f,avx512bw,avx512vbmi"

namespace valdrin::avx512 {
namespace {

// The digit of each 7-bit character, and kNoDigit (its high bit set) for a
// character outside the alphabet; the level runs where every symbol of the
// alphabet is below 128, so that a loaded byte with its high bit set is
// foreign too.
constexpr uint8_t kNoDigit = 0xff;
struct digit_table {
    alignas(64) uint8_t digit[128]{};
    bool found = true;
};
constexpr digit_table make_digit_table()
{
    digit_table t;
    for (auto &d : t.digit)
        d = kNoDigit;
    for (uint8_t d = 0; d < 10; ++d) {
        const auto c = static_cast<uint8_t>(kAlphabet[d]);
        if (c >= 128)
            t.found = false;
        else
            t.digit[c] = d;
    }
    return t;
}
constexpr digit_table kDigits = make_digit_table();

// Groups a step: sixteen 32-bit lanes of one register.
constexpr size_t kStep = 16;

// Where lane k of a step takes its digits: bytes 3k, 3k + 1, 3k + 2 (its
// fourth byte is masked to zero).
struct spread_index {
    alignas(64) uint8_t index[64]{};
};
constexpr spread_index make_spread_index()
{
    spread_index t;
    for (uint8_t k = 0; k < kStep; ++k)
        for (uint8_t j = 0; j < 3; ++j)
            t.index[4 * k + j] = static_cast<uint8_t>(3 * k + j);
    return t;
}
constexpr spread_index kSpread = make_spread_index();

// The cipher bytes of the groups of the 3 * count symbols at s (count <= 16;
// nothing after them is read), in the low count bytes of the result and
// zeros after; faults gains a bit for a symbol outside the alphabet or a
// group outside 001..255.
[[gnu::target(VALDRIN_AVX512), gnu::always_inline]] inline __m128i sixteen(const unsigned char *s, size_t count,
                                                                            uint64_t *faults)
{
    const __mmask64 in = (uint64_t{1} << (3 * count)) - 1; // count <= 16: at most 48 bits
    const __mmask16 lanes = static_cast<__mmask16>((1u << count) - 1);
    const __m512i v = _mm512_maskz_loadu_epi8(in, s);
    const __m512i digits = _mm512_permutex2var_epi8(_mm512_loadu_si512(kDigits.digit), v,
                                                    _mm512_loadu_si512(kDigits.digit + 64));
    // Either high bit set: a byte of 128 or more, or one with no digit.
    *faults |= _mm512_movepi8_mask(_mm512_or_si512(v, digits)) & in;
    // Group k's three digits to bytes 0 to 2 of lane k, byte 3 zero, then
    // weighted 100, 10, 1 and summed.
    const __m512i spread =
        _mm512_maskz_permutexvar_epi8(0x7777'7777'7777'7777, _mm512_loadu_si512(kSpread.index), digits);
    const __m512i sums =
        _mm512_madd_epi16(_mm512_maddubs_epi16(spread, _mm512_set1_epi32(0x0001'0a64)), _mm512_set1_epi16(1));
    *faults |= _mm512_mask_cmpgt_epu32_mask(lanes, _mm512_sub_epi32(sums, _mm512_set1_epi32(1)),
                                            _mm512_set1_epi32(254));
    // Lanes past the groups give zeros.
    return _mm512_maskz_cvtepi32_epi8(lanes, sums);
}

// read_groups sixteen groups a step: every group's cipher byte into c from
// c[0], each step one 16-byte store (each 8-byte block decipher_body reads
// lies within one of them, so it is forwarded from it), the first again
// into head, and steps on until zeros fill the last block after the body.
[[gnu::target(VALDRIN_AVX512)]] bool read_groups(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits / 3 <= kStep && kHeaderBlock == kStep);
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t groups = code.size() / 3;
    static_assert((kMaxCode / 3 + kBlock + kStep - 1) / kStep * kStep <= sizeof(cipher_bytes));
    uint64_t faults = 0;
    const __m128i first = sixteen(s, groups < kStep ? groups : kStep, &faults);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(head), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(c), first);
    for (size_t g = kStep; g < groups + kBlock; g += kStep) {
        const size_t count = g >= groups ? 0 : groups - g < kStep ? groups - g : kStep;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(c + g), sixteen(s + 3 * g, count, &faults));
    }
    return faults == 0;
}

} // namespace

// The alphabet is 7-bit, and the CPU has the instructions.
bool runs()
{
    return kDigits.found && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

[[gnu::target(VALDRIN_AVX512)]] ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<read_groups, lane_key>(code, text, header);
}

} // namespace valdrin::avx512
#endif
