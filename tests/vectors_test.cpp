// SPDX-License-Identifier: MIT
// The committed code vectors, checked both ways through the shared library,
// and the line format they are written in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(VALDRIN_TEST_READER_LEVELS)
#  include "one_pass/one_pass.h"
#endif
#include "support.h"
#include "valdrin.h"
#include "vectors.h"

using namespace valdrin_vectors;
using valdrin_test::guarded;

namespace {

#if defined(VALDRIN_TEST_READER_LEVELS)
// Built against the static library, the Vectors tests run once at every
// level of the one-pass reader's table, each picked by hand, and are skipped,
// saying so, at a level this machine does not run.
using vectors_base = testing::TestWithParam<const valdrin::reader_level *>;
// Both forms keep the fixture name Vectors, so one test body compiles either as a parameterised
// test or as a plain one.
#  define VECTORS_TEST(name) TEST_P(Vectors, name)
#else
using vectors_base = testing::Test;
#  define VECTORS_TEST(name) TEST_F(Vectors, name)
#endif

// GoogleTest builds a new fixture for each test, so every test, at every reader level, reads the
// table afresh and has its own rows.
class Vectors : public vectors_base {
protected:
    void SetUp() override
    {
#if defined(VALDRIN_TEST_READER_LEVELS)
        if (!valdrin::use_reader_level(*GetParam()))
            GTEST_SKIP() << "this machine does not run the reader level " << GetParam()->name << " (it needs "
                         << GetParam()->needs << ")";
#endif
        // Starts false, so the tests run only once read_table has reported that the file matches
        // this build. A skip or a failed ASSERT in SetUp keeps the test body from running.
        bool this_build = false;
        ASSERT_TRUE(valdrin_test::read_table("VALDRIN_VECTORS_FILE", VALDRIN_VECTORS_FILE, &rows_, &this_build));
        if (!this_build)
            GTEST_SKIP() << "the vectors hold for other build settings";
    }

    // Returns copies in file order, with the fields still escaped. A kind nobody asks for is
    // passed over silently, which is why EveryRowIsWellFormed checks the kinds.
    std::vector<row> of_kind(const char *kind) const
    {
        std::vector<row> out;
        for (const row &r : rows_)
            if (r.fields[0] == kind)
                out.push_back(r);
        return out;
    }

    std::vector<row> rows_;
};

#if defined(VALDRIN_TEST_READER_LEVELS)
// The loop must bind by reference: these pointers are used as test parameters long after this
// function returns, and pointers to a loop copy would dangle.
std::vector<const valdrin::reader_level *> every_level()
{
    std::vector<const valdrin::reader_level *> out;
    for (const valdrin::reader_level &level : valdrin::reader_levels())
        out.push_back(&level);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Level, Vectors, testing::ValuesIn(every_level()),
                         [](const testing::TestParamInfo<const valdrin::reader_level *> &param) {
                             // The level's name becomes part of the test's name, so GoogleTest
                             // needs it to be unique and made of letters, digits and underscores
                             // only.
                             return std::string(param.param->name);
                         });
#endif

VECTORS_TEST(EveryRowIsWellFormed)
{
    for (const row &r : rows_) {
        const std::string &kind = r.fields[0];
        ASSERT_TRUE(kind == "settings" || kind == "encrypt" || kind == "refuse" || kind == "decrypt")
            << "line " << r.line << ": kind " << kind;
        // The other tests index fields[1] to fields[3] without looking at the size; this is the
        // check that those fields exist. The count includes the kind, so 4 means three values
        // after it.
        ASSERT_EQ(r.fields.size(), kind == "settings" ? 5u : 4u) << "line " << r.line;
    }
}

// Each row holds a text, a clock reading and the code expected for them. The code must come out of
// the encoder exactly, then go back to the text through both the sized and the legacy decoder.
VECTORS_TEST(Encrypt)
{
    const std::vector<row> rows = of_kind("encrypt");
    bool empty = false, longest = false, high = false, low_addend = false, carried_modulo = false;
    for (const row &r : rows) {
        SCOPED_TRACE("line " + std::to_string(r.line));
        std::string text;
        valdrin_time t;
        ASSERT_TRUE(unescape(r.fields[1], &text));
        ASSERT_TRUE(parse_reading(r.fields[2], &t));
        // Taken without unescape, so a code in the file must consist of characters that stand for
        // themselves.
        const std::string &code = r.fields[3];
        char out[VALDRIN_CODE_MAX + 1];
        ASSERT_EQ(valdrin_encrypt_at(text.c_str(), &t, out, sizeof out), static_cast<int>(code.size()));
        EXPECT_EQ(std::string(out), code);
        char back[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(valdrin_decrypt(code.c_str(), back, sizeof back), static_cast<int>(text.size()));
        EXPECT_EQ(std::string(back), text);
        ASSERT_EQ(cl_decrypt(code.c_str(), back), back);
        EXPECT_EQ(std::string(back), text);
        valdrin_params p;
        ASSERT_EQ(valdrin_inspect(code.c_str(), &p), VALDRIN_OK);
        empty |= text.empty();
        longest |= text.size() == VALDRIN_TEXT_MAX;
        // The cast matters where char is signed: byte 0x80 would be -128 there and never compare
        // as high.
        for (const char c : text)
            high |= static_cast<unsigned char>(c) >= 0x80;
        low_addend |= p.addend < 10000;
        // The years 1892 and 2147 themselves do not count; 1891 and 2148 do.
        carried_modulo |= t.year > 2147 || t.year < 1892;
    }
    // What the file is there to show.
    EXPECT_GT(rows.size(), 20u);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(longest);
    EXPECT_TRUE(high);
    EXPECT_TRUE(low_addend);
    EXPECT_TRUE(carried_modulo);
}

// Rows hold a text, a reading and the name of the error the encoder must return.
VECTORS_TEST(Refuse)
{
    const std::vector<row> rows = of_kind("refuse");
    EXPECT_FALSE(rows.empty());
    for (const row &r : rows) {
        SCOPED_TRACE("line " + std::to_string(r.line));
        std::string text;
        valdrin_time t;
        ASSERT_TRUE(unescape(r.fields[1], &text));
        ASSERT_TRUE(parse_reading(r.fields[2], &t));
        const int status = status_value(r.fields[3]);
        // Stops on VALDRIN_OK, which is no refusal, and also on a misspelt name, for which
        // status_value gives 1.
        ASSERT_LT(status, 0) << r.fields[3];
        guarded out(VALDRIN_CODE_MAX + 1);
        EXPECT_EQ(valdrin_encrypt_at(text.c_str(), &t, out.data(), out.size()), status);
        // From offset 0, so a refused call may not write even a terminator.
        EXPECT_TRUE(out.untouched_from(0));
    }
}

// Rows hold a code, a text and a status. The text is what cl_decrypt must produce even where the
// status is an error, since the legacy call has no way to report one; valdrin_decrypt must then
// return that status and leave its buffer alone.
VECTORS_TEST(Decrypt)
{
    const std::vector<row> rows = of_kind("decrypt");
    EXPECT_FALSE(rows.empty());
    for (const row &r : rows) {
        SCOPED_TRACE("line " + std::to_string(r.line));
        std::string code, text;
        ASSERT_TRUE(unescape(r.fields[1], &code));
        ASSERT_TRUE(unescape(r.fields[2], &text));
        const int status = status_value(r.fields[3]);
        ASSERT_LE(status, 0) << r.fields[3];
        char out[VALDRIN_TEXT_MAX + 1];
        ASSERT_EQ(cl_decrypt(code.c_str(), out), out);
        // Compared as hex so that a mismatch in unprintable bytes can be read in the failure
        // message.
        EXPECT_EQ(valdrin_test::to_hex(out), valdrin_test::to_hex(text));
        guarded checked(VALDRIN_TEXT_MAX + 1);
        const int n = valdrin_decrypt(code.c_str(), checked.data(), checked.size());
        // Branches on the status from the file, not on n, because a successful call returns the
        // text's length.
        if (status == VALDRIN_OK) {
            ASSERT_EQ(n, static_cast<int>(text.size()));
            EXPECT_EQ(std::string(checked.data()), text);
        } else {
            EXPECT_EQ(n, status);
            EXPECT_TRUE(checked.untouched_from(0));
        }
    }
}

// ---- the line format

TEST(VectorFormat, Escape)
{
    // The literals are escaped once more for C++. The last row is the four characters \x41: only
    // the backslash is doubled, giving five, and unescape must return those four and not the
    // letter A.
    const struct {
        const char *bytes;
        const char *field;
    } rows[] = {
        {"", ""},
        {"PCI\\VEN_8086", "PCI\\\\VEN_8086"},
        {"a\tb", "a\\x09b"},
        {"\x01\x1f\x7f\x80\xff", "\\x01\\x1f\\x7f\\x80\\xff"},
        {" ~", " ~"},
        {"\\x41", "\\\\x41"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(escape(r.bytes), r.field);
        std::string back;
        ASSERT_TRUE(unescape(r.field, &back)) << r.field;
        EXPECT_EQ(back, r.bytes);
    }
    std::string out;
    // Upper-case \X41 and \xAB are refused too, so each byte has a single spelling.
    for (const char *bad : {"\\", "a\\", "\\x", "\\x4", "\\x4g", "\\X41", "\\n", "\\xAB"})
        EXPECT_FALSE(unescape(bad, &out)) << bad;
}

TEST(VectorFormat, EscapeRoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    // Lengths run from 0 to 79, so empty texts are drawn as well.
    for (int round = 0; round < 5000; ++round) {
        const std::string bytes = valdrin_test::random_text(rng, rng() % 80);
        const std::string field = escape(bytes);
        EXPECT_EQ(field.find('\t'), std::string::npos);
        EXPECT_EQ(field.find('\n'), std::string::npos);
        std::string back;
        ASSERT_TRUE(unescape(field, &back));
        ASSERT_EQ(back, bytes);
    }
}

TEST(VectorFormat, Reading)
{
    valdrin_time t;
    ASSERT_TRUE(parse_reading("2024-05-17T13:45:30.123Z", &t));
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.day, 17);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
    EXPECT_EQ(t.millisecond, 123);
    EXPECT_EQ(format_reading(t), "2024-05-17T13:45:30.123Z");
    ASSERT_TRUE(parse_reading("30827-12-31T23:59:59.999Z", &t));
    EXPECT_EQ(t.year, 30827);
    EXPECT_EQ(format_reading(t), "30827-12-31T23:59:59.999Z");
    // 1000 milliseconds is no valid time, yet it must parse and print unchanged: the format
    // carries such readings so that a row can hand them to the encoder.
    ASSERT_TRUE(parse_reading("2024-05-17T00:00:00.1000Z", &t));
    EXPECT_EQ(t.millisecond, 1000);
    EXPECT_EQ(format_reading(t), "2024-05-17T00:00:00.1000Z");
    // These cover missing parts, too few digits, a space for the T, a year too large to accept and
    // a character after the Z.
    for (const char *bad :
         {"", "2024-05-17", "2024-05-17T13:45:30.123", "2024-5-17T13:45:30.123Z", "2024-05-17 13:45:30.123Z",
          "2024-05-17T13:45:30.12Z", "99999-01-01T00:00:00.000Z", "2024-05-17T13:45:30.123Zx"})
        EXPECT_FALSE(parse_reading(bad, &t)) << bad;
}

TEST(VectorFormat, StatusNames)
{
    // Counts down by one, so it relies on the status values being contiguous down to
    // VALDRIN_E_NOT_CARRIED; a status added below that needs the bound moved.
    for (int s = VALDRIN_OK; s >= VALDRIN_E_NOT_CARRIED; --s)
        EXPECT_EQ(status_value(status_name(s)), s);
    EXPECT_STREQ(status_name(VALDRIN_E_HEADER), "VALDRIN_E_HEADER");
    EXPECT_EQ(status_value("VALDRIN_E_UNKNOWN"), 1);
}

} // namespace
