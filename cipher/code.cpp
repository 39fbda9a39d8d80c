// SPDX-License-Identifier: MIT
#include "code.h"

#include <array>
#include <cstring>

#include "codec.h"

// x86-64 has SSE2 everywhere, and SSSE3 and AVX2 are looked for at run time.
// -DVALDRIN_SIMD=0 builds the portable code alone.
#if !defined(VALDRIN_SIMD)
#  if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#    define VALDRIN_SIMD 1
#  else
#    define VALDRIN_SIMD 0
#  endif
#endif
#if VALDRIN_SIMD
#  include <immintrin.h>
#endif

namespace valdrin {
namespace {

// Reading a code string a writer made goes straight from symbols to cipher
// bytes: a group of three symbols is looked up as hundreds, tens and ones and
// summed. The tables carry kForeign for a character outside the alphabet; a
// sum holds at most 999 below kForeign, so one range test over the sums also
// finds a foreign symbol.
constexpr uint32_t kForeign = 1u << 16;

struct symbol_tables {
    uint32_t hundreds[256], tens[256], ones[256];
};

constexpr symbol_tables make_symbol_tables()
{
    symbol_tables t{};
    for (int c = 0; c < 256; ++c)
        t.hundreds[c] = t.tens[c] = t.ones[c] = kForeign;
    for (uint32_t d = 0; d < 10; ++d) {
        const auto c = static_cast<unsigned char>(kAlphabet[d]);
        t.hundreds[c] = 100 * d;
        t.tens[c] = 10 * d;
        t.ones[c] = d;
    }
    return t;
}
constexpr symbol_tables kSymbols = make_symbol_tables();

// The three symbols of each cipher byte, and a fourth byte of slack so that
// a byte's symbols are stored with one 4-byte copy.
constexpr std::array<char, 256 * 4> make_symbol_triplets()
{
    std::array<char, 256 * 4> t{};
    for (size_t v = 0; v < 256; ++v) {
        t[4 * v] = kAlphabet[v / 100];
        t[4 * v + 1] = kAlphabet[v / 10 % 10];
        t[4 * v + 2] = kAlphabet[v % 10];
    }
    return t;
}
constexpr auto kSymbolTriplets = make_symbol_triplets();

// An optimization barrier: the compiler forgets how v was computed.
inline void keep_apart(uint32_t &v)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#else
    (void)v;
#endif
}

// stream_encrypt of in, written straight as the symbols of its cipher bytes;
// a cipher byte of 0 is dropped while the running key still advances over
// it. out holds 3 * in.size() + 1 bytes; the byte after the last symbol is
// overwritten. Returns the number of symbols.
size_t encipher_to_symbols(std::string_view in, cipher_params p, char *out)
{
    const key_step step(p);
    uint32_t r = first_key(p);
    size_t j = 0;
    for (const char ch : in) {
        // The step's first half does not wait for the cipher byte, which
        // shortens the chain of dependent operations from byte to byte.
        // Compilers fold the halves back into one product unless kept apart.
        uint32_t ahead = step.ahead(r);
        keep_apart(ahead);
        const uint32_t c = static_cast<uint8_t>(ch) ^ keystream_byte(r);
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = step.finish(ahead, c);
    }
    return j;
}

// A header field written straight as symbols: value's Width decimal digits
// enciphered under the master parameters. value lies in 0 to 10^Width - 1.
// out as for encipher_to_symbols. Returns the number of symbols.
template <size_t Width> [[gnu::always_inline]] inline size_t header_symbols(uint32_t value, char *out)
{
    uint8_t text[Width];
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        text[Width - 1 - i] = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    }
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    size_t j = 0;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const auto c = static_cast<uint8_t>(text[i] ^ keystream_byte(r));
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = step(r, c);
    }
    return j;
}

// The general reading, step by step through the codec routines, which
// validates nothing.

// One header field's code parameter.
int32_t read_field(const char *digits, const header_field &f)
{
    char bytes[6];
    char text[6];
    const ptrdiff_t nb = triplets_to_bytes({digits + f.start, f.digits}, bytes, sizeof bytes);
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, sizeof text, kMaster);
    return read_decimal({text, static_cast<size_t>(nt)});
}

// One header field's value from its cipher bytes, under the master
// parameters; bad is set unless every deciphered character is a digit.
// Inlined and unrolled, the three fields' chains of dependent steps overlap.
template <size_t Width> [[gnu::always_inline]] inline int32_t header_value(const uint8_t *bytes, bool *bad)
{
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    uint32_t value = 0; // unsigned: a garbled field must not overflow
    bool off = false;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const uint8_t c = bytes[i];
        const uint32_t digit = static_cast<uint8_t>(c ^ keystream_byte(r)) - uint32_t{'0'};
        off |= digit >= 10;
        value = value * 10 + digit;
        r = step(r, c);
    }
    *bad |= off;
    return off ? 0 : static_cast<int32_t>(value);
}

// Reading a writer's code fast, in three parts: every group to its cipher
// byte (read_groups), the header from those bytes (header_value), and the
// body's key stream eight bytes at a time (decipher_body).

// A cipher byte for each group, and room for the eight-byte blocks of
// decipher_body to run past the last one.
constexpr size_t kBlock = 8;
using cipher_bytes = uint8_t[kMaxCode / 3 + kBlock];
// The header's cipher bytes, rounded up to one 16-byte store.
constexpr size_t kHeaderBlock = 16;
static_assert(kHeaderDigits / 3 <= kHeaderBlock && kHeaderBlock <= kHeaderDigits / 3 + kBlock);

// The cipher byte of one group of three symbols: a table each for hundreds,
// tens and ones, summed. The tables carry kForeign for a character outside
// the alphabet, so one range test over the sums also finds a foreign symbol.
inline uint32_t group_sum(const unsigned char *t)
{
    return kSymbols.hundreds[t[0]] + kSymbols.tens[t[1]] + kSymbols.ones[t[2]];
}

#if VALDRIN_SIMD
// Four groups at once with SSSE3 byte shuffles, which look up 16 entries by
// the low 4 bits of each byte. A symbol's table slot is its low nibble XORed
// with a value chosen for its high nibble, chosen at compile time so that the
// ten symbols land in ten different slots; a slot holds its symbol (compared
// with the input, which finds a foreign character) and its digit. The digits
// are then spread into one 32-bit lane per group and weighted 100, 10, 1.
struct nibble_slots {
    uint8_t high[16]{}, symbol[16]{}, digit[16]{};
    bool found = false;
};

// Chooses high[h] for the high nibbles of the alphabet, the k-th first, by
// trying every value and keeping the slots of the first k + 1 distinct.
constexpr bool choose_high(nibble_slots &t, const uint8_t *highs, size_t count, size_t k)
{
    if (k == count)
        return true;
    for (uint8_t v = 0; v < 16; ++v) {
        t.high[highs[k]] = v;
        bool taken[16] = {};
        bool distinct = true;
        for (size_t d = 0; d < 10 && distinct; ++d) {
            const auto c = static_cast<uint8_t>(kAlphabet[d]);
            bool chosen = false;
            for (size_t q = 0; q <= k; ++q)
                chosen |= highs[q] == c >> 4;
            if (!chosen)
                continue;
            const size_t slot = (c & 15u) ^ t.high[c >> 4];
            distinct = !taken[slot];
            taken[slot] = true;
        }
        if (distinct && choose_high(t, highs, count, k + 1))
            return true;
    }
    return false;
}

constexpr nibble_slots make_nibble_slots()
{
    nibble_slots t;
    uint8_t highs[10] = {};
    size_t count = 0;
    for (size_t d = 0; d < 10; ++d) {
        const auto h = static_cast<uint8_t>(static_cast<uint8_t>(kAlphabet[d]) >> 4);
        bool seen = false;
        for (size_t q = 0; q < count; ++q)
            seen |= highs[q] == h;
        if (!seen)
            highs[count++] = h;
    }
    t.found = choose_high(t, highs, count, 0);
    // A slot no symbol takes holds symbol 0, whose own slot is elsewhere, so
    // no character matches it.
    for (auto &c : t.symbol)
        c = static_cast<uint8_t>(kAlphabet[0]);
    for (uint8_t d = 0; d < 10; ++d) {
        const auto c = static_cast<uint8_t>(kAlphabet[d]);
        const size_t slot = (c & 15u) ^ t.high[c >> 4];
        t.symbol[slot] = c;
        t.digit[slot] = d;
    }
    return t;
}
constexpr nibble_slots kNibbleSlots = make_nibble_slots();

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
// that starts at a group or ends at the end of the code (size is at least
// 39). Each later read of the cipher bytes is as wide as one store and in
// its place, so that it is forwarded from the store rather than waiting
// for it: the header's 13 bytes go into head in one store, and the body in
// 8-byte stores, one for each block that decipher_body reads; the last
// block, from loads that end at the end, is shifted down to its place and
// ends in zeros.
[[gnu::target("ssse3")]] bool groups_by_four(const unsigned char *s, size_t size, uint8_t *c, uint8_t *head)
{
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

// four_groups in each 128-bit half of an AVX2 register, the low half from
// low + SkipLow and the high half from high + SkipHigh (16 symbols are read
// from each), with the same faults gathered in twice the width.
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

// read_groups as groups_by_four does it, eight groups a step, from the same
// loads and into the same stores.
[[gnu::target("avx2")]] bool groups_by_eight(std::string_view code, uint8_t *c, uint8_t *head)
{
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
#endif

// Every group of code to its cipher byte in c, and the header's cipher
// bytes again in head (16 bytes, the last 3 unspecified). c's bytes before
// the body are unspecified, and zeros follow the body at least to the end
// of its last block of kBlock. False unless every symbol is in the alphabet
// and every group is 001..255.
bool read_groups(std::string_view code, uint8_t *c, uint8_t *head)
{
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
#if VALDRIN_SIMD
    if (kNibbleSlots.found && __builtin_cpu_supports("ssse3"))
        return groups_by_four(s, code.size(), c, head);
#endif
    const size_t groups = code.size() / 3;
    std::memset(c + groups, 0, kBlock);
    // sum | (sum - 1) stays below 256 exactly for sums 1 to 255, so OR-ing
    // it over the groups checks them all.
    uint32_t sums = 0;
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t sum = group_sum(s + 3 * g);
        sums |= sum | (sum - 1);
        c[g] = static_cast<uint8_t>(sum);
    }
    std::memcpy(head, c, kHeaderBlock);
    return sums <= 255;
}

#if VALDRIN_SIMD
// The running key over a block of eight cipher bytes at once, in 16-bit
// lanes (SSE2). With u[j] = c[j] * m + a, the key before byte j of a block
// that starts from R is the advance of key_advance over j bytes,
//   R[j] = m^j * R + (u[0] * m^(j-1) + ... + u[j-1]),
// and the sums for every j come from a prefix scan in three doubling steps;
// the block after starts from R[8]. The chain from block to block is one
// product and one sum.
using lanes = uint16_t __attribute__((vector_size(16)));
using lane_bytes = uint8_t __attribute__((vector_size(8)));

template <int K> inline lanes lanes_up(lanes x) // lane j takes lane j - K, the first K take 0
{
    const lanes zero{};
    if constexpr (K == 1)
        return __builtin_shufflevector(x, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    else if constexpr (K == 2)
        return __builtin_shufflevector(x, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    else
        return __builtin_shufflevector(x, zero, 8, 8, 8, 8, 0, 1, 2, 3);
}

struct key_block {
    lanes powers; // m^0 .. m^7
    uint16_t m, a, m2, m4, m8;
    // The powers by squaring, three products deep rather than eight, since
    // the body's first block waits for them (unsigned: no int overflow).
    static constexpr uint16_t times(uint32_t x, uint32_t y) { return static_cast<uint16_t>(x * y); }
    explicit key_block(const key_step &step)
        : m(static_cast<uint16_t>(step.m)), a(static_cast<uint16_t>(step.a)), m2(times(m, m)), m4(times(m2, m2)),
          m8(times(m4, m4))
    {
        const uint16_t m3 = times(m2, m);
        const lanes low{1, m, m2, m3, 1, m, m2, m3};
        const lanes high{1, 1, 1, 1, m4, m4, m4, m4};
        powers = low * high;
    }
    // The text bytes of a block of cipher bytes c from key *r, which moves on
    // to the next block.
    lane_bytes decipher(lane_bytes c, uint16_t *r) const
    {
        const lanes cipher = __builtin_convertvector(c, lanes);
        lanes sums = cipher * m + a;
        sums += lanes_up<1>(sums) * m;
        sums += lanes_up<2>(sums) * m2;
        sums += lanes_up<4>(sums) * m4;
        const lanes keys = powers * *r + lanes_up<1>(sums);
        *r = static_cast<uint16_t>(uint32_t{*r} * m8 + sums[7]); // unsigned: no int overflow
        return __builtin_convertvector(cipher ^ (keys >> 8), lane_bytes);
    }
};

// header_value in the lanes: a field's Width cipher bytes at c (8 are read)
// deciphered as one block from the master key, the digits checked at once,
// and read as a number eight bytes at a time: each step joins neighbours,
// 10 * d + d', then 100 * dd + dd', then 10000 * dddd + dddd'.
const key_block kMasterBlock{key_step(kMaster)};

template <size_t Width>
[[gnu::always_inline]] inline int32_t field_value(const key_block &master, const uint8_t *c, bool *bad)
{
    static_assert(Width <= kBlock);
    lane_bytes bytes;
    std::memcpy(&bytes, c, kBlock);
    auto r = static_cast<uint16_t>(first_key(kMaster));
    const lane_bytes digits = master.decipher(bytes, &r) - '0';
    const lane_bytes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const lane_bytes off = reinterpret_cast<lane_bytes>(digits > 9) &
                           reinterpret_cast<lane_bytes>(lane < static_cast<uint8_t>(Width));
    uint64_t any, x;
    std::memcpy(&any, &off, sizeof any);
    std::memcpy(&x, &digits, sizeof x);
    *bad |= any != 0;
    constexpr unsigned lead = 8 * (kBlock - Width); // bits of leading zero digits
    x = (x & (~uint64_t{0} >> lead)) << lead;
    x = (x * 10 + (x >> 8)) & 0x00ff'00ff'00ff'00ff;
    x = (x * 100 + (x >> 16)) & 0x0000'ffff'0000'ffff;
    x = (x * 10000 + (x >> 32)) & 0xffff'ffff;
    return static_cast<int32_t>(x);
}
#endif

#if VALDRIN_SIMD
// The n bytes of a text and its terminating zero, from blocks of kBlock
// bytes that hold them and end in zeros, into text. Every load is one whole
// block as decipher_body stored it, so it is forwarded from that store; the
// last store ends at the terminator and overlaps the one before, and nothing
// after the terminator is written.
[[gnu::always_inline]] inline void put_text(const uint8_t *blocks, size_t n, char *text)
{
    const size_t whole = (n + 1) / kBlock; // blocks copied as they stand
    uint64_t prev = 0, last = 0;
    for (size_t b = 0; b < whole; ++b) {
        std::memcpy(&prev, blocks + kBlock * b, kBlock);
        std::memcpy(text + kBlock * b, &prev, kBlock);
    }
    const size_t tail = (n + 1) % kBlock;
    if (tail == 0)
        return;
    std::memcpy(&last, blocks + kBlock * whole, kBlock);
    if (whole == 0) { // a text of at most 6 bytes
        std::memcpy(text, &last, tail);
        return;
    }
    // The kBlock bytes that end at the terminator, from the last two blocks.
    const uint64_t end = prev >> 8 * tail | last << 8 * (kBlock - tail);
    std::memcpy(text + n + 1 - kBlock, &end, kBlock);
}
#endif

// The body's n cipher bytes c (followed by kBlock readable and writable
// bytes) deciphered into text, with its terminating zero; false when a text
// byte is 0, and then text is left as it was. c is overwritten.
[[gnu::always_inline]] inline bool decipher_body(uint8_t *c, size_t n, cipher_params p, char *text)
{
    const key_step step(p);
#if VALDRIN_SIMD
    // The text goes over the cipher bytes, block by block, and into text
    // only once no byte is 0.
    const key_block block(step);
    auto r = static_cast<uint16_t>(first_key(p));
    size_t i = 0;
    lane_bytes bytes;
    lane_bytes zeros{}; // all ones in a lane that gave a zero text byte
    for (; i + kBlock <= n; i += kBlock) {
        std::memcpy(&bytes, c + i, kBlock);
        const lane_bytes plain = block.decipher(bytes, &r);
        zeros |= reinterpret_cast<lane_bytes>(plain == 0);
        std::memcpy(c + i, &plain, kBlock);
    }
    // The last block, 0 to 7 bytes of text and zeros after them.
    std::memcpy(&bytes, c + i, kBlock);
    const lane_bytes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const lane_bytes in_text = reinterpret_cast<lane_bytes>(lane < static_cast<uint8_t>(n - i));
    const lane_bytes plain = block.decipher(bytes, &r) & in_text;
    zeros |= reinterpret_cast<lane_bytes>(plain == 0) & in_text;
    std::memcpy(c + i, &plain, kBlock);
    uint64_t any;
    std::memcpy(&any, &zeros, sizeof any);
    if (any != 0)
        return false;
    put_text(c, n, text);
    return true;
#else
    // Two bytes a step: the second byte's key comes off the chain, and the
    // chain itself takes one advance of two bytes. The text goes over the
    // cipher bytes, which are read before they are overwritten.
    const key_advance<2> two(step);
    uint32_t r = first_key(p);
    auto *plain = reinterpret_cast<char *>(c);
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t pair[2] = {c[i], c[i + 1]};
        plain[i] = static_cast<char>(pair[0] ^ keystream_byte(r));
        plain[i + 1] = static_cast<char>(pair[1] ^ keystream_byte(step(r, pair[0])));
        r = two(r, two.bytes_term(pair));
    }
    if (i < n)
        plain[i] = static_cast<char>(c[i] ^ keystream_byte(r));
    if (std::memchr(plain, 0, n) != nullptr)
        return false;
    std::memcpy(text, plain, n);
    text[n] = '\0';
    return true;
#endif
}

// The pass of read_written, with Groups for read_groups. It is built twice:
// as it stands, and for AVX2, where the groups are read eight at a time and
// the compiler's code for the key stream is shorter.
template <bool (*Groups)(std::string_view, uint8_t *, uint8_t *)>
[[gnu::always_inline]] inline ptrdiff_t read_in_one_pass(std::string_view code, char *text, cipher_params *header)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCode || (code.size() - kHeaderDigits) % 3 != 0)
        return -1;
    cipher_bytes c;
    uint8_t head[kHeaderBlock];
    bool bad = !Groups(code, c, head);
    // Each header field starts afresh from the master key; the three running
    // keys are independent, so their chains overlap.
#if VALDRIN_SIMD
    const int32_t values[3] = {field_value<3>(kMasterBlock, head, &bad), field_value<5>(kMasterBlock, head + 3, &bad),
                               field_value<5>(kMasterBlock, head + 8, &bad)};
#else
    const int32_t values[3] = {header_value<3>(head, &bad), header_value<5>(head + 3, &bad),
                               header_value<5>(head + 8, &bad)};
#endif
    for (int f = 0; f < 3; ++f)
        bad |= values[f] < kFields[f].min || values[f] > kFields[f].max;
    if (bad)
        return -1;
    const cipher_params params{values[0], values[1], values[2]};
    const size_t n = (code.size() - kHeaderDigits) / 3;
    if (!decipher_body(c + kHeaderDigits / 3, n, params, text))
        return -1;
    *header = params;
    return static_cast<ptrdiff_t>(n);
}

#if VALDRIN_SIMD
[[gnu::target("avx2")]] ptrdiff_t read_wide(std::string_view code, char *text, cipher_params *header)
{
    return read_in_one_pass<groups_by_eight>(code, text, header);
}
#endif

} // namespace

// What a writer makes, read in one pass: every group a triplet 001..255,
// every header text its width of decimal digits with its value in range, no
// zero text byte. text is written only when the code is read.
ptrdiff_t read_written(std::string_view code, char *text, cipher_params *header)
{
#if VALDRIN_SIMD
    if (kNibbleSlots.found && __builtin_cpu_supports("avx2"))
        return read_wide(code, text, header);
#endif
    return read_in_one_pass<read_groups>(code, text, header);
}

size_t read_general(std::string_view code, char *text)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCodeInput) {
        text[0] = '\0';
        return 0;
    }
    char digits[kMaxCodeInput + 1];
    symbols_to_digits(code, digits, sizeof digits);
    const cipher_params params{read_field(digits, kFields[0]), read_field(digits, kFields[1]),
                               read_field(digits, kFields[2])};
    const std::string_view body(digits + kHeaderDigits, code.size() - kHeaderDigits);
    char bytes[kMaxText + 1];
    const ptrdiff_t nb = triplets_to_bytes(body, bytes, sizeof bytes);
    if (nb < 0) { // more groups than a code of kMaxCodeInput symbols can hold
        text[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(stream_decrypt({bytes, static_cast<size_t>(nb)}, text, kMaxText + 1, params));
}

size_t read_code(std::string_view code, char *text)
{
    cipher_params header;
    const ptrdiff_t n = read_written(code, text, &header);
    return n >= 0 ? static_cast<size_t>(n) : read_general(code, text);
}

ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header)
{
    if (text != nullptr) {
        cipher_params params;
        const ptrdiff_t n = read_written(code, text, &params);
        if (n >= 0) {
            if (header != nullptr)
                *header = params;
            return n;
        }
    }
    // Rejected in one pass: the diagnosis finds the fault, into a text of
    // its own so that text stays as it was.
    char diagnosed[kMaxText + 1];
    code_fault fault;
    const ptrdiff_t n = diagnose_code(code, text != nullptr ? diagnosed : nullptr, header, &fault, text != nullptr);
    if (n >= 0 && text != nullptr)
        std::memcpy(text, diagnosed, static_cast<size_t>(n) + 1);
    return n;
}

namespace {

// The value of the triplet at digit position i of a symbol string, or -1 when
// one of its symbols is foreign.
int triplet_at(std::string_view code, size_t i)
{
    const int d0 = symbol_digit(static_cast<unsigned char>(code[i]));
    const int d1 = symbol_digit(static_cast<unsigned char>(code[i + 1]));
    const int d2 = symbol_digit(static_cast<unsigned char>(code[i + 2]));
    return d0 < 0 || d1 < 0 || d2 < 0 ? -1 : 100 * d0 + 10 * d1 + d2;
}

bool is_byte_triplet(int v) { return v >= 1 && v <= 255; }

code_field field_at(size_t position)
{
    for (const header_field &f : kFields)
        if (position < f.start + f.digits)
            return f.field;
    return code_field::body;
}

ptrdiff_t fail(code_fault *fault, code_error error, code_field field, size_t position, size_t length)
{
    *fault = {error, field, position, length};
    return static_cast<ptrdiff_t>(error);
}

} // namespace

ptrdiff_t diagnose_code(std::string_view code, char *text, cipher_params *header, code_fault *fault, bool with_body)
{
    *fault = {};
    const size_t n = code.size();
    if (n < kHeaderDigits)
        return fail(fault, code_error::length, code_field::none, 0, 0);
    if (n > kMaxCode)
        return fail(fault, code_error::length, code_field::body, kMaxCode, n - kMaxCode);
    if (const size_t extra = (n - kHeaderDigits) % 3; extra != 0)
        return fail(fault, code_error::length, code_field::body, n - extra, extra);
    for (size_t i = 0; i < n; ++i)
        if (symbol_digit(static_cast<unsigned char>(code[i])) < 0)
            return fail(fault, code_error::symbol, field_at(i), i, 1);

    int32_t values[3];
    for (int k = 0; k < 3; ++k) {
        const header_field &f = kFields[k];
        constexpr key_step step(kMaster);
        uint32_t r = first_key(kMaster);
        int32_t value = 0;
        for (size_t i = f.start; i < f.start + f.digits; i += 3) {
            const int c = triplet_at(code, i);
            const int digit = (c ^ static_cast<int>(keystream_byte(r))) - '0';
            if (!is_byte_triplet(c) || digit < 0 || digit > 9)
                return fail(fault, code_error::header, f.field, i, 3);
            value = value * 10 + digit;
            r = step(r, static_cast<uint32_t>(c));
        }
        if (value < f.min || value > f.max)
            return fail(fault, code_error::header, f.field, f.start, f.digits);
        values[k] = value;
    }
    const cipher_params params{values[0], values[1], values[2]};
    if (header != nullptr)
        *header = params;
    if (!with_body)
        return 0;

    const key_step step(params);
    uint32_t r = first_key(params);
    size_t length = 0;
    for (size_t i = kHeaderDigits; i < n; i += 3) {
        const int c = triplet_at(code, i);
        const auto plain = static_cast<char>(c ^ static_cast<int>(keystream_byte(r)));
        if (!is_byte_triplet(c) || plain == '\0')
            return fail(fault, code_error::body, code_field::body, i, 3);
        if (text != nullptr)
            text[length] = plain;
        ++length;
        r = step(r, static_cast<uint32_t>(c));
    }
    if (text != nullptr)
        text[length] = '\0';
    return static_cast<ptrdiff_t>(length);
}

ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size)
{
    if (text.size() > kMaxText)
        return -1;
    // One byte of slack for the 4-byte stores of encipher_to_symbols.
    char symbols[kMaxCode + 2];
    size_t len = 0;
    const int32_t values[3] = {code.key, code.multiplier, code.addend};
    // Every reading gives values of exactly their widths; the others go
    // through pad_decimal, which keeps their full text.
    const bool fit = values[0] >= 0 && values[0] <= 999 && values[1] >= 0 && values[1] <= 99999 && values[2] >= 0 &&
                     values[2] <= 99999;
    if (fit) {
        len += header_symbols<3>(static_cast<uint32_t>(values[0]), symbols);
        len += header_symbols<5>(static_cast<uint32_t>(values[1]), symbols + len);
        len += header_symbols<5>(static_cast<uint32_t>(values[2]), symbols + len);
    }
    for (int i = 0; i < 3 && !fit; ++i) {
        char header[12];
        const ptrdiff_t nh = pad_decimal(values[i], kFields[i].width, header, sizeof header);
        // A header text wider than its field cannot be carried.
        if (nh != static_cast<ptrdiff_t>(kFields[i].width))
            return -1;
        len += encipher_to_symbols({header, static_cast<size_t>(nh)}, kMaster, symbols + len);
    }
    len += encipher_to_symbols(text, code, symbols + len);
    if (out_size <= len)
        return -1;
    symbols[len] = '\0';
    std::memcpy(out, symbols, len + 1);
    return static_cast<ptrdiff_t>(len);
}

ptrdiff_t attempt_code(std::string_view text, cipher_params code, char *out)
{
    const ptrdiff_t n = build_code(text, code, out, kMaxCode + 1);
    // A candidate too short for its header has lost bytes: it fails like any other.
    if (n < static_cast<ptrdiff_t>(kHeaderDigits))
        return -1;
    char check[kMaxText + 1];
    const size_t nt = read_code({out, static_cast<size_t>(n)}, check);
    if (nt != text.size() || std::memcmp(check, text.data(), nt) != 0)
        return -1;
    return n;
}

} // namespace valdrin
