// SPDX-License-Identifier: MIT
// The AVX-512 level of the one-pass reader (AVX-512 BW and VBMI): sixteen
// groups a step from one masked load, every symbol to its digit by one
// 128-entry byte look-up, and the whole pass compiled for AVX-512; the key
// in the lanes, as at the other SIMD levels.
#include "lanes.h"

#if VALDRIN_LEVELS_X86
#  include <immintrin.h>

#  define VALDRIN_AVX512 "avx512f,avx512bw,avx512vl,avx512vbmi"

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
    const __m512i spread = _mm512_maskz_permutexvar_epi8(0x7777'7777'7777'7777, _mm512_loadu_si512(kSpread.index),
                                                         digits);
    const __m512i sums = _mm512_madd_epi16(_mm512_maddubs_epi16(spread, _mm512_set1_epi32(0x0001'0a64)),
                                           _mm512_set1_epi16(1));
    *faults |= _mm512_mask_cmpgt_epu32_mask(lanes, _mm512_sub_epi32(sums, _mm512_set1_epi32(1)),
                                            _mm512_set1_epi32(254));
    // Lanes past the groups give zeros.
    return _mm512_maskz_cvtepi32_epi8(lanes, sums);
}

// read_groups sixteen groups a step: the header's 13 groups into head in
// one 16-byte store, and the body's into c from its first, 16 bytes a store
// and as many stores as wide_key reads blocks (each of its loads is one of
// these stores, so it is forwarded from it), the last ending in zeros.
[[gnu::target(VALDRIN_AVX512)]] bool read_groups(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits / 3 <= kStep && kHeaderBlock == kStep);
    static_assert(kHeaderDigits / 3 + (kMaxText / kStep + 1) * kStep <= sizeof(cipher_bytes));
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t n = code.size() / 3 - kHeaderDigits / 3;
    uint64_t faults = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(head), sixteen(s, kHeaderDigits / 3, &faults));
    uint8_t *body = c + kHeaderDigits / 3;
    s += kHeaderDigits;
    for (size_t g = 0; g <= n; g += kStep) {
        const size_t count = n - g < kStep ? n - g : kStep;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(body + g), sixteen(s + 3 * g, count, &faults));
    }
    return faults == 0;
}

// The running key over 16 cipher bytes at once, as key_block (lanes.h) does
// over 8, in the 16-bit lanes of one 256-bit register: one more doubling
// step of the prefix scan, and half as many blocks chained.
using wide_lanes = uint16_t __attribute__((vector_size(32)));
using wide_bytes = uint8_t __attribute__((vector_size(16)));

template <int K>
[[gnu::target(VALDRIN_AVX512), gnu::always_inline]] inline wide_lanes wide_up(wide_lanes x) // lane j takes j - K
{
    const wide_lanes zero{};
    if constexpr (K == 1)
        return __builtin_shufflevector(x, zero, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
    else if constexpr (K == 2)
        return __builtin_shufflevector(x, zero, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13);
    else if constexpr (K == 4)
        return __builtin_shufflevector(x, zero, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    else
        return __builtin_shufflevector(x, zero, 16, 16, 16, 16, 16, 16, 16, 16, 0, 1, 2, 3, 4, 5, 6, 7);
}

struct wide_block {
    wide_lanes powers; // m^0 .. m^15
    uint16_t m, a, m2, m4, m8, m16;
    static constexpr uint16_t times(uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * y); }
    [[gnu::target(VALDRIN_AVX512), gnu::always_inline]] explicit wide_block(const key_step &step)
        : m(static_cast<uint16_t>(step.m)), a(static_cast<uint16_t>(step.a)), m2(times(m, m)), m4(times(m2, m2)),
          m8(times(m4, m4)), m16(times(m8, m8))
    {
        const uint16_t m3 = times(m2, m);
        const wide_lanes low{1, m, m2, m3, 1, m, m2, m3, 1, m, m2, m3, 1, m, m2, m3};
        const wide_lanes high{
            1, 1, 1, 1, m4, m4, m4, m4, m8, m8, m8, m8, times(m8, m4), times(m8, m4), times(m8, m4), times(m8, m4)};
        powers = low * high;
    }
    [[gnu::target(VALDRIN_AVX512), gnu::always_inline]] wide_bytes decipher(wide_bytes c, uint16_t *r) const
    {
        const auto cipher = __builtin_convertvector(c, wide_lanes);
        wide_lanes sums = cipher * m + a;
        sums += wide_up<1>(sums) * m;
        sums += wide_up<2>(sums) * m2;
        sums += wide_up<4>(sums) * m4;
        sums += wide_up<8>(sums) * m8;
        const wide_lanes keys = powers * *r + wide_up<1>(sums);
        *r = static_cast<uint16_t>(uint32_t{*r} * m16 + sums[15]); // unsigned: no int overflow
        return __builtin_convertvector(cipher ^ (keys >> 8), wide_bytes);
    }
};

// decipher_body 16 bytes a block, the blocks kept in registers; the text is
// written with masked stores, its terminator from the zeros after it, only
// once no text byte is 0.
[[gnu::target(VALDRIN_AVX512), gnu::always_inline]] inline bool decipher_body_wide(const uint8_t *c, size_t n,
                                                                                   cipher_params p, char *text)
{
    constexpr size_t kBlocks = kMaxText / kStep + 1;
    const wide_block block{key_step(p)};
    auto r = static_cast<uint16_t>(first_key(p));
    __m128i plain[kBlocks];
    __mmask16 zeros = 0;
    const size_t blocks = n / kStep + 1; // the last holds the terminator
    for (size_t b = 0; b < blocks; ++b) {
        const size_t left = n - kStep * b;
        const __mmask16 in_text = left >= kStep ? __mmask16{0xffff} : static_cast<__mmask16>((1u << left) - 1);
        wide_bytes bytes;
        std::memcpy(&bytes, c + kStep * b, kStep);
        plain[b] = _mm_maskz_mov_epi8(in_text, reinterpret_cast<__m128i>(block.decipher(bytes, &r)));
        zeros |= _mm_mask_testn_epi8_mask(in_text, plain[b], plain[b]);
    }
    if (zeros != 0)
        return false;
    for (size_t b = 0; b < blocks; ++b) {
        const size_t left = n + 1 - kStep * b; // with the terminator
        const __mmask16 out = left >= kStep ? __mmask16{0xffff} : static_cast<__mmask16>((1u << left) - 1);
        _mm_mask_storeu_epi8(text + kStep * b, out, plain[b]);
    }
    return true;
}

// The header's three fields at once, by master_keys (lanes.h) in the
// 512-bit lanes: field f lies in the 128-bit lane f of a register, a byte a
// 16-bit lane, so the shifts stay within it; its digits are then weighted
// by powers of ten and summed within the lane.
struct header_layout {
    alignas(64) uint8_t index[64]{};   // field f's byte j from head[start / 3 + j] to word 8f + j
    alignas(64) uint16_t keys[32]{};   // K[j] in word 8f + j
    alignas(64) uint16_t powers[4]{};  // m^1 .. m^4
    alignas(64) int16_t weights[32]{}; // 10^(width - 1 - j) in word 8f + j
    uint64_t bytes = 0;                // the low bytes of the field's words
    uint32_t words = 0;                // the words of the field's digits
};
constexpr header_layout make_header_layout()
{
    header_layout t;
    for (size_t d = 0; d < 4; ++d)
        t.powers[d] = kMasterConstants.powers[d];
    for (size_t f = 0; f < 3; ++f) {
        int16_t weight = 1;
        for (size_t j = kFields[f].width; j-- > 0;) {
            t.weights[8 * f + j] = weight;
            weight = static_cast<int16_t>(weight * 10);
        }
        for (size_t j = 0; j < kFields[f].width; ++j) {
            t.index[2 * (8 * f + j)] = static_cast<uint8_t>(kFields[f].start / 3 + j);
            t.bytes |= uint64_t{1} << (2 * (8 * f + j));
            t.words |= uint32_t{1} << (8 * f + j);
            t.keys[8 * f + j] = kMasterConstants.keys[j];
        }
    }
    return t;
}
constexpr header_layout kHeader = make_header_layout();

template <int D> [[gnu::target(VALDRIN_AVX512), gnu::always_inline]] inline __m512i shifted_term(__m512i c)
{
    return _mm512_mullo_epi16(_mm512_bslli_epi128(c, 2 * D),
                              _mm512_set1_epi16(static_cast<short>(kHeader.powers[D - 1])));
}

// The header as one step; the body 16 bytes a block.
struct wide_key {
    // Inlined where read_one_pass is flattened.
    [[gnu::target(VALDRIN_AVX512)]] static void header(const uint8_t *head, int32_t *values, bool *bad)
    {
        static_assert(kMaxFieldWidth <= 5, "four shifted terms");
        const __m512i c = _mm512_maskz_permutexvar_epi8(
            kHeader.bytes, _mm512_loadu_si512(kHeader.index),
            _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i *>(head))));
        const __m512i keys = _mm512_add_epi16(
            _mm512_add_epi16(_mm512_loadu_si512(kHeader.keys),
                             _mm512_add_epi16(shifted_term<1>(c), shifted_term<2>(c))),
            _mm512_add_epi16(shifted_term<3>(c), shifted_term<4>(c)));
        const __m512i digits = _mm512_sub_epi16(_mm512_xor_si512(c, _mm512_srli_epi16(keys, 8)),
                                                _mm512_set1_epi16('0'));
        // Above 9 as unsigned: a character below '0' too.
        *bad |= _mm512_mask_cmpgt_epu16_mask(kHeader.words, digits, _mm512_set1_epi16(9)) != 0;
        __m512i sums = _mm512_madd_epi16(digits, _mm512_loadu_si512(kHeader.weights));
        sums = _mm512_add_epi32(sums, _mm512_maskz_shuffle_epi32(0xffff, sums, _MM_PERM_BADC));
        sums = _mm512_add_epi32(sums, _mm512_maskz_shuffle_epi32(0xffff, sums, _MM_PERM_CDAB));
        // Each field's sum, from dword 4f, to dword 0 and out.
        for (int f = 0; f < 3; ++f)
            values[f] = _mm512_cvtsi512_si32(_mm512_maskz_permutexvar_epi32(1, _mm512_set1_epi32(4 * f), sums));
    }
    // Inlined where read_one_pass is flattened.
    [[gnu::target(VALDRIN_AVX512)]] static bool body(uint8_t *c, size_t n, cipher_params p, char *text)
    {
        return decipher_body_wide(c, n, p, text);
    }
};

} // namespace

// The alphabet is 7-bit, and the CPU has the instructions.
bool runs()
{
    return kDigits.found && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

// Flattened, so that the body's key, built for AVX-512, is inlined into it.
[[gnu::target(VALDRIN_AVX512), gnu::flatten]] ptrdiff_t read_one_pass(std::string_view code, char *text,
                                                                      cipher_params *header)
{
    return one_pass<read_groups, wide_key>(code, text, header);
}

} // namespace valdrin::avx512
#endif
