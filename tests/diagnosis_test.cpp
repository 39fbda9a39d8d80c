// SPDX-License-Identifier: MIT
// Where the checked reader finds fault: the field and the symbols that
// diagnose_code names for every kind of code no writer makes.
#include <gtest/gtest.h>

#include <string>

#include "code.h"
#include "encrypt.h"
#include "codec.h"
#include "support.h"

using namespace valdrin;

namespace {

// A writer's code for text, from 2024-05-17T13:45:30.379Z on.
std::string written(const std::string &text)
{
    char out[kMaxCode + 1];
    const ptrdiff_t n = encrypt_from(text, {2024, 5, 17, 13, 45, 30, 379}, nullptr, out);
    return n < 0 ? std::string() : std::string(out, static_cast<size_t>(n));
}

// A candidate under parameters no reading gives, whole: 39 + 3n symbols.
std::string built(const std::string &text, cipher_params p)
{
    char out[kMaxCode + 1];
    const ptrdiff_t n = build_code(text, p, out, sizeof out);
    return n == static_cast<ptrdiff_t>(kHeaderDigits + 3 * text.size()) ? std::string(out) : std::string();
}

// The code with the triplet at digit position i replaced by value v.
std::string with_triplet(std::string code, size_t i, int v)
{
    const char symbols[3] = {kAlphabet[v / 100], kAlphabet[v / 10 % 10], kAlphabet[v % 10]};
    return code.replace(i, 3, symbols, 3);
}

code_fault fault_of(const std::string &code)
{
    code_fault f;
    char text[kMaxText + 1];
    const ptrdiff_t n = diagnose_code(code, text, nullptr, &f);
    EXPECT_EQ(n < 0 ? static_cast<int>(n) : 0, static_cast<int>(f.error));
    // The diagnosis and the checked reader agree on the verdict.
    EXPECT_EQ(check_code(code, text, nullptr), n);
    return f;
}

struct fault_row {
    const char *what;
    std::string code;
    code_error error;
    code_field field;
    size_t position, length;
};

void PrintTo(const fault_row &r, std::ostream *os) { *os << r.what; }

std::vector<fault_row> fault_rows()
{
    const std::string code = written("PCI\\VEN_8086");
    const std::string sym(1, kAlphabet[0]);
    std::vector<fault_row> rows = {
        {"a writer's code", code, code_error::none, code_field::none, 0, 0},
        {"empty", "", code_error::length, code_field::none, 0, 0},
        {"38 symbols", code.substr(0, 38), code_error::length, code_field::none, 0, 0},
        {"one symbol past a triplet", code + sym, code_error::length, code_field::body, code.size(), 1},
        {"two symbols past a triplet", code + sym + sym, code_error::length, code_field::body, code.size(), 2},
        {"the last symbol cut", code.substr(0, code.size() - 1), code_error::length, code_field::body, code.size() - 3,
         2},
        {"259 symbols", std::string(259, kAlphabet[1]), code_error::length, code_field::body, 258, 1},
        {"300 symbols", std::string(300, kAlphabet[1]), code_error::length, code_field::body, 258, 42},
        {"'#' in the key field", std::string(code).replace(4, 1, "#"), code_error::symbol, code_field::key, 4, 1},
        {"'#' in the multiplier field", std::string(code).replace(9, 1, "#"), code_error::symbol,
         code_field::multiplier, 9, 1},
        {"a space in the addend field", std::string(code).replace(38, 1, " "), code_error::symbol, code_field::addend,
         38, 1},
        {"byte 0xFF in the body", std::string(code).replace(40, 1, "\xff"), code_error::symbol, code_field::body, 40,
         1},
        {"the first foreign character counts", std::string(code).replace(50, 1, "a").replace(10, 1, "b"),
         code_error::symbol, code_field::multiplier, 10, 1},
        {"key triplet 000", with_triplet(code, 3, 0), code_error::header, code_field::key, 3, 3},
        {"multiplier triplet 999", with_triplet(code, 12, 999), code_error::header, code_field::multiplier, 12, 3},
        {"addend triplet 256", with_triplet(code, 36, 256), code_error::header, code_field::addend, 36, 3},
        {"body triplet 000", with_triplet(code, 42, 0), code_error::body, code_field::body, 42, 3},
        {"body triplet 300 after a header fault", with_triplet(with_triplet(code, 0, 0), 42, 300), code_error::header,
         code_field::key, 0, 3},
        {"key 100: digits, out of range", built("abc", {100, 48976, 24839}), code_error::header, code_field::key, 0, 9},
        {"addend 2815: digits, out of range", built("abc", {379, 48976, 2815}), code_error::header, code_field::addend,
         24, 15},
    };
    // The last body triplet set to the keystream byte of its position, so
    // that it deciphers to zero: the one value that drops a byte there.
    const size_t last = code.size() - 3;
    for (int v = 1; v <= 255; ++v) {
        const std::string c = with_triplet(code, last, v);
        char text[kMaxText + 1];
        if (read_code(c, text) == 11)
            rows.push_back(
                {"a body triplet that deciphers to a zero byte", c, code_error::body, code_field::body, last, 3});
    }
    return rows;
}

class Diagnosis : public ::testing::TestWithParam<fault_row> { };

TEST_P(Diagnosis, NamesTheFieldAndSymbols)
{
    const fault_row &r = GetParam();
    const code_fault f = fault_of(r.code);
    EXPECT_EQ(f.error, r.error);
    EXPECT_EQ(f.field, r.field);
    EXPECT_EQ(f.position, r.position);
    EXPECT_EQ(f.length, r.length);
}

INSTANTIATE_TEST_SUITE_P(Faults, Diagnosis, ::testing::ValuesIn(fault_rows()));

// Every triplet of a writer's code changed to every other value: the fault
// never lies wholly before the change. (A header field may still read as
// another sound value, and the fault then shows in the body.)
TEST(Diagnosis, NeverBlamesWhatCameBefore)
{
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 20; ++round) {
        const std::string text = valdrin_test::random_text(rng, 1 + rng() % 20);
        char out[kMaxCode + 1];
        utc_reading t{2024,
                      5,
                      17,
                      static_cast<uint16_t>(rng() % 24),
                      static_cast<uint16_t>(rng() % 60),
                      static_cast<uint16_t>(rng() % 60),
                      static_cast<uint16_t>(rng() % 1000)};
        if (attempt_code(text, code_params(t), out) < 0)
            continue;
        const std::string code = out;
        for (size_t i = 0; i < code.size(); i += 3)
            for (int v = 0; v <= 999; ++v) {
                const std::string c = with_triplet(code, i, v);
                const code_fault f = fault_of(c);
                if (f.error != code_error::none) {
                    ASSERT_GT(f.position + f.length, i) << "triplet at " << i << " set to " << v;
                }
            }
    }
}

} // namespace
