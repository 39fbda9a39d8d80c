// SPDX-License-Identifier: MIT
// The parts of the one-pass reader's SIMD levels (SSSE3, AVX2, WebAssembly
// SIMD), beside those of parts.h: the table slots of the 16-entry
// byte shuffles that read the groups, and the running key eight bytes at a
// time in the lanes of a vector. Internal linkage, as there.
#pragma once

#include "parts.h"

#if defined(__wasm_simd128__)
#  include <wasm_simd128.h>
#endif

#if VALDRIN_LEVELS_X86 || VALDRIN_LEVEL_WASM
namespace valdrin {
namespace {

// Groups read by 16-entry byte shuffles (SSSE3, AVX2, WebAssembly SIMD),
// which look up an entry by the low 4 bits of each byte. A symbol's table
// slot is its low nibble XORed with a value chosen for its high nibble,
// chosen at compile time so that the ten symbols land in ten different slots;
// a slot holds its symbol (compared with the input, which finds a foreign
// character) and its digit. The digits are then spread into one 32-bit lane
// per group and weighted 100, 10, 1.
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

// The groups read four at a time (the SSSE3 and WebAssembly SIMD levels),
// every group in one load of 16 symbols that starts at a group or ends at
// the end of the code (at least 39 symbols). Each later read of the cipher
// bytes is as wide as one store and in its place, so that it is forwarded
// from the store rather than waiting for it: the header's 13 bytes go into
// head in one store, and the body in 8-byte stores, one for each block that
// decipher_body reads; the last block, from loads that end at the end, is
// shifted down to its place and ends in zeros. Shuffles is the level's:
// faults, what its loads found wrong, with any(); four<Skip>(p, faults), the
// cipher bytes of the four groups in the 12 symbols from p + Skip (16 are
// read from p); and store_head. A level whose functions carry a target
// attribute calls it from a function that carries it too and is flattened.
template <class Shuffles> inline bool groups_by_four(std::string_view code, uint8_t *c, uint8_t *head)
{
    static_assert(kHeaderDigits == 39, "the header's four loads below");
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    const size_t size = code.size();
    typename Shuffles::faults bad;
    const uint32_t first = Shuffles::template four<0>(s, &bad);       // groups 0 to 3
    const uint32_t second = Shuffles::template four<0>(s + 12, &bad); // 4 to 7
    const uint32_t third = Shuffles::template four<4>(s + 20, &bad);  // 8 to 11
    const uint32_t fourth = Shuffles::template four<4>(s + 23, &bad); // 9 to 12
    Shuffles::store_head(head, first, second, third, fourth >> 24);
    // Eight groups, as a block: the four from low and the four from high + 4.
    const auto eight = [&bad](const unsigned char *low, const unsigned char *high) {
        return Shuffles::template four<0>(low, &bad) | uint64_t{Shuffles::template four<4>(high, &bad)} << 32;
    };
    const size_t groups = size / 3;
    size_t g = kHeaderDigits / 3;
    for (; g + kBlock < groups; g += kBlock) {
        const uint64_t block = eight(s + 3 * g, s + 3 * g + 8);
        std::memcpy(c + g, &block, kBlock);
    }
    if (g < groups) { // 1 to 8 groups are left
        const uint64_t block = eight(s + size - 24, s + size - 16) >> 8 * (kBlock - (groups - g));
        std::memcpy(c + g, &block, kBlock);
    }
    return !bad.any();
}

// The running key over a block of eight cipher bytes at once, in 16-bit lanes
// (SSE2 on x86-64, 128-bit SIMD in WebAssembly). It mirrors run_stream<false>
// over the block; held against it by Readers.OnePassAgreesWithGeneral at
// every level. With u[j] = c[j] * m + a, the key before byte j of a block
// that starts from R is the advance of key_advance over j bytes,
//   R[j] = m^j * R + (u[0] * m^(j-1) + ... + u[j-1]),
// and the sums for every j come from a prefix scan in three doubling steps;
// the block after starts from R[8]. The chain from block to block is one
// product and one sum.
using lanes = uint16_t __attribute__((vector_size(16)));
using lane_bytes = uint8_t __attribute__((vector_size(8)));

template <int K> inline lanes lanes_up(lanes x) // lane j takes lane j - K, the first K take 0
{
#  if defined(__wasm_simd128__)
    // A swizzle, which engines lower better than a general shuffle.
    constexpr int8_t b = 2 * K;
    return reinterpret_cast<lanes>(wasm_i8x16_swizzle(
        reinterpret_cast<v128_t>(x), wasm_i8x16_const(-b, 1 - b, 2 - b, 3 - b, 4 - b, 5 - b, 6 - b, 7 - b, 8 - b, 9 - b,
                                                      10 - b, 11 - b, 12 - b, 13 - b, 14 - b, 15 - b)));
#  else
    const lanes zero{};
    if constexpr (K == 1)
        return __builtin_shufflevector(x, zero, 8, 0, 1, 2, 3, 4, 5, 6);
    else if constexpr (K == 2)
        return __builtin_shufflevector(x, zero, 8, 8, 0, 1, 2, 3, 4, 5);
    else if constexpr (K == 3)
        return __builtin_shufflevector(x, zero, 8, 8, 8, 0, 1, 2, 3, 4);
    else
        return __builtin_shufflevector(x, zero, 8, 8, 8, 8, 0, 1, 2, 3);
#  endif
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
    // The text bytes of a block of cipher bytes from key *r, which moves on
    // to the next block, one byte a 16-bit lane.
    lanes decipher_lanes(lanes cipher, uint16_t *r) const
    {
        lanes sums = cipher * m + a;
        sums += lanes_up<1>(sums) * m;
        sums += lanes_up<2>(sums) * m2;
        sums += lanes_up<4>(sums) * m4;
        const lanes keys = powers * *r + lanes_up<1>(sums);
        *r = static_cast<uint16_t>(uint32_t{*r} * m8 + sums[7]); // unsigned: no int overflow
        return cipher ^ (keys >> 8);
    }
    // The same, a byte a lane.
    lane_bytes decipher(lane_bytes c, uint16_t *r) const
    {
        return __builtin_convertvector(decipher_lanes(__builtin_convertvector(c, lanes), r), lane_bytes);
    }
};

// The master key stream over a header field. Under the master parameters
// the key before byte j of a field is
//   r[j] = K[j] + c[0] * m^j + c[1] * m^(j-1) + ... + c[j-1] * m,
// with K[j] the key before byte j of a field of zero bytes: constants, so
// that the keys are four products of the cipher bytes shifted up by 1 to 4
// places, summed side by side, rather than a chain of steps (a field has
// at most 5 bytes).
constexpr size_t kMaxFieldWidth = 5;
static_assert(kFields[0].width <= kMaxFieldWidth && kFields[1].width <= kMaxFieldWidth &&
              kFields[2].width <= kMaxFieldWidth);
struct master_constants {
    uint16_t keys[kBlock]{};               // K[j]
    uint16_t powers[kMaxFieldWidth - 1]{}; // m^1 .. m^4
};
constexpr master_constants make_master_constants()
{
    master_constants t;
    const key_step step(kMaster);
    uint32_t r = first_key(kMaster), power = 1;
    for (auto &k : t.keys) {
        k = static_cast<uint16_t>(r);
        r = step(r, 0);
    }
    for (auto &p : t.powers) {
        power = power * step.m & 0xffff;
        p = static_cast<uint16_t>(power);
    }
    return t;
}
constexpr master_constants kMasterConstants = make_master_constants();

// The keys before the first kMaxFieldWidth bytes of a field (cipher, a byte
// a lane); the lanes after them are unspecified.
[[gnu::always_inline]] inline lanes master_keys(lanes cipher)
{
    constexpr const master_constants &t = kMasterConstants;
    const lanes keys{t.keys[0], t.keys[1], t.keys[2], t.keys[3], t.keys[4], t.keys[5], t.keys[6], t.keys[7]};
    return (keys + lanes_up<1>(cipher) * t.powers[0]) +
           (lanes_up<2>(cipher) * t.powers[1] +
            (lanes_up<3>(cipher) * t.powers[2] + lanes_up<4>(cipher) * t.powers[3]));
}

// header_value in the lanes: a field's Width cipher bytes at c (8 are read)
// deciphered at once from the master key, the digits checked at once, and
// read as a number eight bytes at a time: each step joins neighbours,
// 10 * d + d', then 100 * dd + dd', then 10000 * dddd + dddd'.

// The number of the first Width digits, a byte each from the lowest, of x.
template <size_t Width> [[gnu::always_inline]] inline int32_t digits_value(uint64_t x)
{
    constexpr unsigned lead = 8 * (kBlock - Width); // bits of leading zero digits
    x = (x & (~uint64_t{0} >> lead)) << lead;
    x = (x * 10 + (x >> 8)) & 0x00ff'00ff'00ff'00ff;
    x = (x * 100 + (x >> 16)) & 0x0000'ffff'0000'ffff;
    x = (x * 10000 + (x >> 32)) & 0xffff'ffff;
    return static_cast<int32_t>(x);
}

template <size_t Width> [[gnu::always_inline]] inline int32_t field_value(const uint8_t *c, bool *bad)
{
    static_assert(Width <= kMaxFieldWidth);
    lane_bytes bytes;
    std::memcpy(&bytes, c, kBlock);
    const lanes cipher = __builtin_convertvector(bytes, lanes);
    const lane_bytes digits = __builtin_convertvector(cipher ^ (master_keys(cipher) >> 8), lane_bytes) - '0';
    const lane_bytes lane{0, 1, 2, 3, 4, 5, 6, 7};
    const lane_bytes off = reinterpret_cast<lane_bytes>(digits > 9) &
                           reinterpret_cast<lane_bytes>(lane < static_cast<uint8_t>(Width));
    uint64_t any, x;
    std::memcpy(&any, &off, sizeof any);
    std::memcpy(&x, &digits, sizeof x);
    *bad |= any != 0;
    return digits_value<Width>(x);
}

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

// decipher_body in the lanes: the text goes over the cipher bytes, block by
// block, and into text only once no byte is 0.
[[gnu::always_inline]] inline bool decipher_body_in_lanes(uint8_t *c, size_t n, cipher_params p, char *text)
{
    const key_step step(p);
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
}

// The header and the body eight bytes at a time.
struct lane_key {
    template <size_t Width> [[gnu::always_inline]] static int32_t field(const uint8_t *bytes, bool *bad)
    {
        return field_value<Width>(bytes, bad);
    }
    [[gnu::always_inline]] static bool body(uint8_t *c, size_t n, cipher_params p, char *text)
    {
        return decipher_body_in_lanes(c, n, p, text);
    }
};

} // namespace
} // namespace valdrin
#endif
