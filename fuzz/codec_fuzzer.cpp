// SPDX-License-Identifier: MIT
// The cipher routines against their simple definitions in reference.h.
//
// Input: a selector byte, then the routine's arguments. For every routine:
// the same result as the reference, a buffer of exactly the result's size
// suffices, one byte less is refused with -1 and nothing written, and no
// byte is written past the result's terminating zero except where the
// routine says so. And the code string readers against each other.
#include <cstring>
#include <string>
#include <utility>

#include "check.h"
#include "code.h"
#include "codec.h"
#include "one_pass/one_pass.h"
#include "reference.h"
#include "stream.h"
#include "test_support.h"

using fuzz::exact_buffer;
using namespace valdrin;

namespace {

int32_t int32_at(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Runs a routine that writes a result of expected.size() characters: at
// exactly its size and at one byte less.
template <typename Routine> void check_capacity(Routine routine, const std::string &expected)
{
    exact_buffer out(expected.size() + 1);
    FUZZ_CHECK(routine(out.data(), out.size()) == static_cast<ptrdiff_t>(expected.size()));
    FUZZ_CHECK(std::memcmp(out.data(), expected.data(), expected.size()) == 0);
    FUZZ_CHECK(out.data()[expected.size()] == '\0');
    exact_buffer short_by_one(expected.size());
    FUZZ_CHECK(routine(short_by_one.data(), short_by_one.size()) == -1);
    FUZZ_CHECK(short_by_one.unwritten_from(0));
}

void pad(std::string_view in)
{
    if (in.size() < 5)
        return;
    const auto *p = reinterpret_cast<const uint8_t *>(in.data());
    const int32_t value = int32_at(p);
    const unsigned width = p[4];
    check_capacity([&](char *out, size_t out_size) { return pad_decimal(value, width, out, out_size); },
                   reference::pad_decimal(value, width));
}

void to_triplets(std::string_view in)
{
    const std::string expected = reference::bytes_to_triplets(in);
    check_capacity([&](char *out, size_t out_size) { return bytes_to_triplets(in, out, out_size); }, expected);
    // In place: the bytes at the start of the buffer that receives the triplets.
    exact_buffer shared(3 * in.size() + 1);
    if (!in.empty())
        std::memcpy(shared.data(), in.data(), in.size());
    FUZZ_CHECK(bytes_to_triplets({shared.data(), in.size()}, shared.data(), shared.size()) ==
               static_cast<ptrdiff_t>(expected.size()));
    FUZZ_CHECK(std::string_view(shared.data(), expected.size()) == expected);
    // And back again.
    exact_buffer back(in.size() + 1);
    const ptrdiff_t nb = triplets_to_bytes(expected, back.data(), back.size());
    FUZZ_CHECK(nb >= 0 &&
               std::string_view(back.data(), static_cast<size_t>(nb)) == reference::triplets_to_bytes(expected));
    if (in.find('\0') == std::string_view::npos)
        FUZZ_CHECK(std::string_view(back.data(), static_cast<size_t>(nb)) == in);
}

void from_triplets(std::string_view in)
{
    const std::string expected = reference::triplets_to_bytes(in);
    // The capacity asked for is one byte per group, whatever the groups hold.
    const size_t need = (in.size() % 3 == 0 ? in.size() / 3 : 0) + 1;
    exact_buffer out(need);
    FUZZ_CHECK(triplets_to_bytes(in, out.data(), out.size()) == static_cast<ptrdiff_t>(expected.size()));
    FUZZ_CHECK(std::string_view(out.data(), expected.size()) == expected);
    FUZZ_CHECK(out.data()[expected.size()] == '\0');
    FUZZ_CHECK(out.unwritten_from(expected.size() + 1));
    exact_buffer short_by_one(need - 1);
    FUZZ_CHECK(triplets_to_bytes(in, short_by_one.data(), short_by_one.size()) == -1);
    FUZZ_CHECK(short_by_one.unwritten_from(0));
    FUZZ_CHECK(triplets_valid(in) == reference::triplets_valid(in));
}

void to_symbols(std::string_view in)
{
    const std::optional<std::string> expected = reference::digits_to_symbols(in);
    if (in.empty() || !expected) {
        // Nothing written at all: not even a terminating zero.
        exact_buffer out(in.size() + 1);
        FUZZ_CHECK(digits_to_symbols(in, out.data(), out.size()) == (in.empty() ? 0 : -1));
        FUZZ_CHECK(out.unwritten_from(0));
        return;
    }
    check_capacity([&](char *out, size_t out_size) { return digits_to_symbols(in, out, out_size); }, *expected);
    // The symbols read back as the digits.
    exact_buffer back(in.size() + 1);
    FUZZ_CHECK(symbols_to_digits(*expected, back.data(), back.size()) == static_cast<ptrdiff_t>(in.size()));
    FUZZ_CHECK(back.text() == in);
}

void to_digits(std::string_view in)
{
    for (const char c : in)
        FUZZ_CHECK(symbol_digit(static_cast<unsigned char>(c)) == reference::symbol_digit(c));
    if (in.empty()) {
        exact_buffer out(1);
        FUZZ_CHECK(symbols_to_digits(in, out.data(), out.size()) == 0);
        FUZZ_CHECK(out.unwritten_from(0));
        return;
    }
    check_capacity([&](char *out, size_t out_size) { return symbols_to_digits(in, out, out_size); },
                   reference::symbols_to_digits(in));
}

void decimal(std::string_view in)
{
    const std::string_view head = in.substr(0, 9);
    FUZZ_CHECK(read_decimal(in) == reference::atoi_of(head));
}

void cipher(std::string_view in, bool decrypt)
{
    if (in.size() < 12)
        return;
    const auto *p = reinterpret_cast<const uint8_t *>(in.data());
    const cipher_params params{int32_at(p), int32_at(p + 4), int32_at(p + 8)};
    const reference::params ref{params.key, params.multiplier, params.addend};
    const std::string_view data = in.substr(12);
    const size_t n = data.size();
    const std::string expected = reference::stream(data, ref, decrypt);
    const auto routine = decrypt ? stream_decrypt : stream_encrypt;

    exact_buffer out(n + 1);
    FUZZ_CHECK(routine(data, out.data(), out.size(), params) == static_cast<ptrdiff_t>(expected.size()));
    FUZZ_CHECK(std::memcmp(out.data(), expected.data(), expected.size()) == 0);
    FUZZ_CHECK(out.data()[expected.size()] == '\0');
    if (decrypt) {
        FUZZ_CHECK(out.unwritten_from(expected.size() + 1));
    } else {
        // The first n bytes are cleared; the byte at n is written only as the terminator.
        for (size_t i = expected.size(); i < n; ++i)
            FUZZ_CHECK(out.data()[i] == '\0');
        FUZZ_CHECK(expected.size() == n || out.unwritten_from(n));
    }
    exact_buffer short_by_one(n);
    FUZZ_CHECK(routine(data, short_by_one.data(), short_by_one.size(), params) == -1);
    FUZZ_CHECK(short_by_one.unwritten_from(0));

    // Only the low 16 bits of each parameter count.
    const cipher_params high{params.key ^ 0x10000,
                             static_cast<int32_t>(static_cast<uint32_t>(params.multiplier) + 0x30000u),
                             params.addend ^ static_cast<int32_t>(0x80000000u)};
    exact_buffer same(n + 1);
    FUZZ_CHECK(routine(data, same.data(), same.size(), high) == static_cast<ptrdiff_t>(expected.size()));
    FUZZ_CHECK(std::memcmp(same.data(), expected.data(), expected.size()) == 0);

    if (!decrypt) {
        // In place gives the same.
        exact_buffer shared(n + 1);
        if (n != 0)
            std::memcpy(shared.data(), data.data(), n);
        FUZZ_CHECK(stream_encrypt({shared.data(), n}, shared.data(), shared.size(), params) ==
                   static_cast<ptrdiff_t>(expected.size()));
        FUZZ_CHECK(std::memcmp(shared.data(), expected.data(), expected.size()) == 0);
        // What lost nothing, and held no zero byte, deciphers back to itself.
        if (expected.size() == n && data.find('\0') == std::string_view::npos) {
            exact_buffer back(n + 1);
            FUZZ_CHECK(stream_decrypt(expected, back.data(), back.size(), params) == static_cast<ptrdiff_t>(n));
            FUZZ_CHECK(std::memcmp(back.data(), data.data(), n) == 0);
        }
    }
}

// The one-pass reader against the general one. Byte 0 of the arguments says
// how the rest makes a code string. Even: the rest is the code. Odd: bytes
// 1-7 pick a clock reading, byte 8 an edit, bytes 9-10 and 11 where, and the
// rest is a text; the code is the candidate a writer builds for it at that
// reading (unverified), then unchanged, one symbol set, two triplets swapped,
// or cut to a length. Wherever the one-pass reader accepts a code the general
// reader gives the same text, and it accepts exactly what the step-by-step
// checked reading accepts, with the same text and header.
std::string code_of(std::string_view in)
{
    if (in.empty() || in[0] % 2 == 0)
        return std::string(in.substr(in.empty() ? 0 : 1));
    if (in.size() < 12)
        return {};
    const auto *p = reinterpret_cast<const uint8_t *>(in.data());
    uint64_t ms = 0;
    for (int i = 7; i >= 1; --i)
        ms = ms << 8 | p[i];
    // Fewer than 2^50 milliseconds lie between the first and the last reading.
    utc_reading t;
    if (!reading_after(kFirstReading, static_cast<int64_t>(ms >> 6), &t) &&
        !reading_after(kFirstReading, static_cast<int64_t>(ms >> 7), &t))
        return {};
    const std::string_view text = in.substr(12, kMaxText);
    char out[kMaxCode + 1];
    const ptrdiff_t n = build_code(text, code_params(t), out, sizeof out);
    FUZZ_CHECK(n >= 0);
    std::string code(out, static_cast<size_t>(n));
    const size_t where = static_cast<size_t>(p[9] | p[10] << 8), other = p[11];
    switch (p[8] % 4) {
    case 1:
        if (!code.empty())
            code[where % code.size()] = kAlphabet[other % 10];
        break;
    case 2:
        if (code.size() >= 3) {
            const size_t i = where % (code.size() / 3), j = other % (code.size() / 3);
            for (size_t k = 0; k < 3; ++k)
                std::swap(code[3 * i + k], code[3 * j + k]);
        }
        break;
    case 3: code.resize(where % (code.size() + 1)); break;
    default: break;
    }
    return code;
}

// At every level of the one-pass reader that runs here.
void readers(std::string_view in)
{
    const std::string code = code_of(in);
    exact_buffer general(kMaxText + 1), stepwise(kMaxText + 1);
    cipher_params stepwise_header{-2, -2, -2};
    code_fault fault;
    const ptrdiff_t c = diagnose_code(code, stepwise.data(), &stepwise_header, &fault);
    const size_t g = read_general(code, general.data());
    for (const reader_level &level : reader_levels()) {
        if (!level.runs())
            continue;
        exact_buffer one_pass(kMaxText + 1);
        cipher_params header{-1, -1, -1};
        const ptrdiff_t n = read_at_level(code, one_pass.data(), &header, level);
        if (n < 0) {
            FUZZ_CHECK(c < 0);
            continue;
        }
        FUZZ_CHECK(g == static_cast<size_t>(n) && std::memcmp(general.data(), one_pass.data(), g + 1) == 0);
        FUZZ_CHECK(c == n && std::memcmp(stepwise.data(), one_pass.data(), g + 1) == 0);
        FUZZ_CHECK(header == stepwise_header);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy, so a read past the arguments is caught.
    exact_buffer copy(size - 1);
    if (size > 1)
        std::memcpy(copy.data(), data + 1, size - 1);
    const std::string_view in(copy.data(), copy.size());
    switch (data[0] % 9) {
    case 0: pad(in); break;
    case 1: to_triplets(in); break;
    case 2: from_triplets(in); break;
    case 3: to_symbols(in); break;
    case 4: to_digits(in); break;
    case 5: decimal(in); break;
    case 6: cipher(in, false); break;
    case 7: cipher(in, true); break;
    case 8: readers(in); break;
    }
    return 0;
}
