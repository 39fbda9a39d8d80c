// SPDX-License-Identifier: MIT
// Inputs outside the legacy contract, each against both the legacy pair and
// the checked interface, through the shared library.
//
// The legacy pair: cl_encrypt gives NULL for a NULL argument or a text over
// 73 bytes and writes nothing; cl_decrypt gives NULL for a NULL argument;
// a code under 39 or over 259 characters reads as the empty text; a
// character outside the alphabet reads as digit 0. The checked interface
// refuses each with its own status and writes nothing.
//
// Every buffer is a guard-filled heap block of exactly its size, so a read or
// write past it shows under AddressSanitizer and valgrind.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "reference.h"
#include "support.h"
#include "valdrin.h"

using valdrin_test::guarded;

namespace {

const valdrin_time kNoon{2024, 5, 17, 12, 0, 0, 600};

std::string code_for(const std::string &text)
{
    char out[VALDRIN_CODE_MAX + 1];
    const int n = valdrin_encrypt(text.c_str(), out, sizeof out);
    EXPECT_GT(n, 0) << valdrin_strerror(n);
    return n > 0 ? std::string(out, static_cast<size_t>(n)) : std::string();
}

// ---- Missing arguments -------------------------------------------------

TEST(NullArguments, LegacyGivesNullAndWritesNothing)
{
    guarded out(VALDRIN_CODE_MAX + 1);
    EXPECT_EQ(cl_encrypt(nullptr, out.data()), nullptr);
    EXPECT_TRUE(out.untouched_from(0));
    EXPECT_EQ(cl_encrypt("abc", nullptr), nullptr);

    const std::string code = code_for("abc");
    guarded text(VALDRIN_TEXT_MAX + 1);
    EXPECT_EQ(cl_decrypt(nullptr, text.data()), nullptr);
    EXPECT_TRUE(text.untouched_from(0));
    EXPECT_EQ(cl_decrypt(code.c_str(), nullptr), nullptr);
}

TEST(NullArguments, CheckedRefusesWithENull)
{
    guarded out(VALDRIN_CODE_MAX + 1);
    EXPECT_EQ(valdrin_encrypt(nullptr, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt("abc", nullptr, VALDRIN_CODE_MAX + 1), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at(nullptr, &kNoon, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at("abc", nullptr, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_at("abc", &kNoon, nullptr, VALDRIN_CODE_MAX + 1), VALDRIN_E_NULL);
    EXPECT_TRUE(out.untouched_from(0));

    const std::string code = code_for("abc");
    guarded text(VALDRIN_TEXT_MAX + 1);
    EXPECT_EQ(valdrin_decrypt(nullptr, text.data(), text.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_decrypt(code.c_str(), nullptr, VALDRIN_TEXT_MAX + 1), VALDRIN_E_NULL);
    EXPECT_TRUE(text.untouched_from(0));
    valdrin_params p{-1, -1, -1};
    EXPECT_EQ(valdrin_inspect(nullptr, &p), VALDRIN_E_NULL);
    EXPECT_EQ(p.key, -1);
    EXPECT_EQ(valdrin_inspect(code.c_str(), nullptr), VALDRIN_E_NULL);
    EXPECT_STRNE(valdrin_strerror(VALDRIN_E_NULL), "");
}

// The calls added beside them: the same status, nothing written. Only
// encrypt_from's used and a readings array of no capacity may be NULL.
TEST(NullArguments, LaterCallsRefuseWithENull)
{
    const valdrin_time unset{1, 1, 1, 1, 1, 1, 1};
    guarded out(VALDRIN_CODE_MAX + 1);
    valdrin_time used = unset;
    EXPECT_EQ(valdrin_encrypt_from(nullptr, &kNoon, &used, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_from("abc", nullptr, &used, out.data(), out.size()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_encrypt_from("abc", &kNoon, &used, nullptr, VALDRIN_CODE_MAX + 1), VALDRIN_E_NULL);
    EXPECT_TRUE(out.untouched_from(0));
    EXPECT_EQ(std::memcmp(&used, &unset, sizeof used), 0);
    EXPECT_EQ(valdrin_encrypt_from("abc", &kNoon, nullptr, out.data(), out.size()), 48);

    const valdrin_params p{379, 48976, 24839};
    valdrin_time readings[4] = {unset, unset, unset, unset};
    EXPECT_EQ(valdrin_readings(nullptr, readings, 4), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_readings(&p, nullptr, 1), VALDRIN_E_NULL);
    for (const valdrin_time &r : readings)
        EXPECT_EQ(std::memcmp(&r, &unset, sizeof r), 0);
    EXPECT_GT(valdrin_readings(&p, nullptr, 0), 0);

    const std::string code = code_for("abc");
    valdrin_diagnosis d{1, 1, 1, 1};
    EXPECT_EQ(valdrin_check(nullptr, &d), VALDRIN_E_NULL);
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.field, 1);
    EXPECT_EQ(d.position, 1);
    EXPECT_EQ(d.length, 1);
    EXPECT_EQ(valdrin_check(code.c_str(), nullptr), VALDRIN_E_NULL);
}

// ---- Texts too long for a code -----------------------------------------

struct text_case {
    const char *name;
    std::string text;
    bool terminated; // false: the bytes end the block, with no zero after them
};

// Named, not dumped byte by byte with its padding.
void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }

class LongText : public ::testing::TestWithParam<text_case> { };

TEST_P(LongText, LegacyGivesNullAndWritesNothing)
{
    guarded text = guarded::holding(GetParam().text, GetParam().terminated);
    guarded out(VALDRIN_CODE_MAX + 1);
    EXPECT_EQ(cl_encrypt(text.data(), out.data()), nullptr);
    EXPECT_TRUE(out.untouched_from(0));
}

TEST_P(LongText, CheckedRefusesWithETextLength)
{
    guarded text = guarded::holding(GetParam().text, GetParam().terminated);
    guarded out(VALDRIN_CODE_MAX + 1);
    EXPECT_EQ(valdrin_encrypt(text.data(), out.data(), out.size()), VALDRIN_E_TEXT_LENGTH);
    EXPECT_EQ(valdrin_encrypt_at(text.data(), &kNoon, out.data(), out.size()), VALDRIN_E_TEXT_LENGTH);
    EXPECT_EQ(valdrin_encrypt_from(text.data(), &kNoon, nullptr, out.data(), out.size()), VALDRIN_E_TEXT_LENGTH);
    EXPECT_TRUE(out.untouched_from(0));
}

INSTANTIATE_TEST_SUITE_P(Texts, LongText,
                         ::testing::Values(text_case{"chars_74", std::string(74, 'x'), true},
                                           text_case{"chars_74_unterminated", std::string(74, 'x'), false},
                                           text_case{"chars_260", std::string(260, 'y'), true},
                                           text_case{"chars_4096", std::string(4096, '\x80'), true}),
                         [](const ::testing::TestParamInfo<text_case> &p) { return std::string(p.param.name); });

// The longest text still in the contract, at the same boundary.
TEST(LongText, SeventyThreeBytesStillWork)
{
    const std::string text(73, 'x');
    guarded in = guarded::holding(text);
    guarded out(VALDRIN_CODE_SIZE(73));
    ASSERT_EQ(cl_encrypt(in.data(), out.data()), out.data());
    ASSERT_EQ(std::strlen(out.data()), 258u);
    guarded back(VALDRIN_TEXT_MAX + 1);
    ASSERT_EQ(cl_decrypt(out.data(), back.data()), back.data());
    EXPECT_EQ(back.data(), text);
    EXPECT_EQ(valdrin_encrypt(in.data(), out.data(), out.size()), 258);
    EXPECT_EQ(valdrin_decrypt(out.data(), back.data(), back.size()), 73);
}

// ---- Code strings out of contract ----------------------------------------

struct code_case {
    std::string name;
    std::string code;
    int checked;        // the checked reader's status
    std::string legacy; // the code the legacy reader must take it as
    bool legacy_empty;  // whether that reading is the empty text
};

const std::string &alphabet() { return reference::kAlphabet; }

std::string repeat(const std::string &s, size_t n)
{
    std::string out;
    while (out.size() < n)
        out += s;
    return out.substr(0, n);
}

std::vector<code_case> code_cases()
{
    const std::string code = code_for("PCI\\VEN_8086&DEV_15B8");
    const std::string longest = code_for(std::string(73, 'q'));
    std::vector<code_case> cases;
    for (size_t n : {size_t{0}, size_t{38}, size_t{260}, size_t{4096}}) {
        const std::string s = repeat(longest, n);
        cases.push_back({"symbols_" + std::to_string(n), s, VALDRIN_E_CODE_LENGTH, s, true});
    }
    // 259 is still the legacy reader's, and reads as the empty text.
    const std::string s259 = repeat(longest, 259);
    cases.push_back({"symbols_259", s259, VALDRIN_E_CODE_LENGTH, s259, true});

    const std::pair<const char *, char> foreign[] = {{"letter", 'A'},   {"digit", '7'},   {"space", ' '},
                                                     {"newline", '\n'}, {"high", '\x80'}, {"ff", '\xff'}};
    const std::pair<const char *, size_t> where[] = {
        {"start", 0}, {"middle", code.size() / 2}, {"end", code.size() - 1}};
    for (const auto &[what, c] : foreign) {
        for (const auto &[at, pos] : where) {
            std::string bad = code, as_zero = code;
            bad[pos] = c;
            as_zero[pos] = alphabet()[0];
            cases.push_back({std::string("foreign_") + what + "_at_" + at, bad, VALDRIN_E_SYMBOL, as_zero, false});
        }
    }
    for (size_t n : {size_t{39}, size_t{42}, size_t{258}}) {
        const std::string zeros(n, alphabet()[0]);
        const std::string nines(n, alphabet()[9]);
        // All "000": no header byte, every parameter 0, no body byte.
        cases.push_back({"triplets_000_" + std::to_string(n), zeros, VALDRIN_E_HEADER, zeros, true});
        cases.push_back({"triplets_999_" + std::to_string(n), nines, VALDRIN_E_HEADER, nines, false});
    }
    return cases;
}

void PrintTo(const code_case &c, std::ostream *os) { *os << c.name; }

class OutOfContractCode : public ::testing::TestWithParam<code_case> { };

TEST_P(OutOfContractCode, LegacyReadsAsDocumented)
{
    const code_case &c = GetParam();
    guarded code = guarded::holding(c.code);
    guarded out(VALDRIN_TEXT_MAX + 1);
    ASSERT_EQ(cl_decrypt(code.data(), out.data()), out.data());
    const std::string got(out.data());
    ASSERT_LE(got.size(), size_t{VALDRIN_TEXT_MAX});
    EXPECT_TRUE(out.untouched_from(got.size() + 1)) << "bytes after the text were written";

    // The same as the code it stands for, and as the simple definition.
    char as[VALDRIN_TEXT_MAX + 1];
    ASSERT_EQ(cl_decrypt(c.legacy.c_str(), as), as);
    EXPECT_EQ(got, std::string(as));
    EXPECT_EQ(got, reference::legacy_decode(c.code));
    if (c.legacy_empty) {
        EXPECT_EQ(got, "");
    }
}

TEST_P(OutOfContractCode, CheckedRefusesAndWritesNothing)
{
    const code_case &c = GetParam();
    guarded code = guarded::holding(c.code);
    guarded out(VALDRIN_TEXT_MAX + 1);
    const int n = valdrin_decrypt(code.data(), out.data(), out.size());
    EXPECT_EQ(n, c.checked) << valdrin_strerror(n);
    EXPECT_TRUE(out.untouched_from(0));
    valdrin_params p{-1, -1, -1};
    EXPECT_EQ(valdrin_inspect(code.data(), &p), c.checked);
    EXPECT_EQ(p.key, -1);
    EXPECT_EQ(p.multiplier, -1);
    EXPECT_EQ(p.addend, -1);
}

INSTANTIATE_TEST_SUITE_P(Codes, OutOfContractCode, ::testing::ValuesIn(code_cases()),
                         [](const ::testing::TestParamInfo<code_case> &p) { return p.param.name; });

} // namespace
