// SPDX-License-Identifier: MIT
// The reading of pasted lines through the exported calls: valdrin_read_line,
// valdrin_read_next and valdrin_record. tests/pasted.txt holds the messes
// of a support desk, run through the tool and this interface by
// tests/cli/pasted.py; here, the contract of each call, where a change lies
// in the line, and a seeded round trip through generated messes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "valdrin.h"

namespace {

const valdrin_time kMade{2024, 5, 17, 13, 45, 30, 600};
const valdrin_time kNow{2024, 5, 17, 14, 0, 0, 0};

// A code of text at the first reading from kMade that carries it.
std::string code_of(const std::string &text, valdrin_time from = kMade)
{
    char code[VALDRIN_CODE_MAX + 1];
    const int n = valdrin_encrypt_from(text.c_str(), &from, nullptr, code, sizeof code);
    EXPECT_GT(n, 0) << text;
    return n > 0 ? std::string(code, static_cast<size_t>(n)) : std::string();
}

// The verdict is large: one on the heap for each test.
std::unique_ptr<valdrin_verdict> read(const std::string &line, unsigned flags = 0)
{
    auto v = std::make_unique<valdrin_verdict>();
    valdrin_read_line(line.data(), line.size(), &kNow, flags, v.get());
    return v;
}

const std::string kId = "PCI\\VEN_8086&DEV_15B8";

TEST(Paste, Arguments)
{
    auto v = std::make_unique<valdrin_verdict>();
    EXPECT_EQ(valdrin_read_line(nullptr, 1, &kNow, 0, v.get()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_read_line("x", 1, &kNow, 0, nullptr), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_read_line("x", 1, nullptr, VALDRIN_READ_LIKELY, v.get()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_read_line("x", 1, &kNow, 64, v.get()), VALDRIN_E_ARGUMENT);
    EXPECT_EQ(valdrin_read_line("x", 1, &kNow, VALDRIN_READ_MORE, v.get()), VALDRIN_E_ARGUMENT);
    const valdrin_time bad{2024, 2, 30, 0, 0, 0, 0};
    EXPECT_EQ(valdrin_read_line("x", 1, &bad, VALDRIN_READ_LIKELY, v.get()), VALDRIN_E_CLOCK);
    EXPECT_EQ(valdrin_read_next(nullptr, 1, &kNow, 0, v.get()), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_read_next("x", 1, &kNow, 64, v.get()), VALDRIN_E_ARGUMENT);
    // The empty line, NULL with size 0 too, is blank.
    EXPECT_EQ(valdrin_read_line(nullptr, 0, nullptr, 0, v.get()), VALDRIN_OK);
    EXPECT_EQ(v->blank, 1);
    EXPECT_EQ(valdrin_read_next(nullptr, 0, nullptr, 0, v.get()), 0);
    char out[16];
    EXPECT_EQ(valdrin_record(nullptr, "line", 1, 0, out, sizeof out), VALDRIN_E_NULL);
    EXPECT_EQ(valdrin_record(v.get(), "line", 1, 0, nullptr, 0), VALDRIN_E_NULL);
    for (const char *name : {"", "Line", "a-b", "seventeen_letters"})
        EXPECT_EQ(valdrin_record(v.get(), name, 1, 0, out, sizeof out), VALDRIN_E_ARGUMENT) << name;
    EXPECT_EQ(valdrin_record(v.get(), "line", 1, 2, out, sizeof out), VALDRIN_E_ARGUMENT);
}

TEST(Paste, RecordCapacity)
{
    const std::string code = code_of(kId);
    const auto v = read(std::string("\xC2\xA0") + "Code: " + code + ".", VALDRIN_READ_LIKELY);
    std::vector<char> out(VALDRIN_RECORD_SIZE);
    const int n = valdrin_record(v.get(), "line", 7, 0, out.data(), out.size());
    ASSERT_GT(n, 0);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(out[static_cast<size_t>(n) - 1], '\n');
    const std::string record(out.data(), static_cast<size_t>(n));
    EXPECT_EQ(record.rfind("{\"line\":7,\"ok\":true,\"text\":\"PCI\\\\VEN_8086&DEV_15B8\"", 0), 0u) << record;
    // Exactly the room it needs, and a byte less.
    std::vector<char> exact(static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(valdrin_record(v.get(), "line", 7, 0, exact.data(), exact.size()), n);
    EXPECT_EQ(std::string(exact.data(), static_cast<size_t>(n)), record);
    std::vector<char> short_by_one(static_cast<size_t>(n), 'x');
    EXPECT_EQ(valdrin_record(v.get(), "line", 7, 0, short_by_one.data(), short_by_one.size()), VALDRIN_E_BUFFER);
    EXPECT_EQ(short_by_one[0], '\0');
    // No name: the record starts with "ok".
    ASSERT_GT(valdrin_record(v.get(), nullptr, 0, 0, out.data(), out.size()), 0);
    EXPECT_EQ(std::string(out.data()).rfind("{\"ok\":true", 0), 0u);
    // A blank line has no record.
    const auto blank = read(" \t\xE2\x80\x8B");
    EXPECT_EQ(valdrin_record(blank.get(), "line", 1, 0, out.data(), out.size()), 0);
    EXPECT_EQ(out[0], '\0');
}

// Where cleaning and finding changed the line: the kind, the place in
// characters and bytes, the character and the symbol.
TEST(Paste, ChangesSayWhere)
{
    const std::string code = code_of(kId);
    const size_t dash = code.find('-');
    ASSERT_NE(dash, std::string::npos);
    const std::string dashed = code.substr(0, dash) + "\xE2\x80\x93" + code.substr(dash + 1);
    struct row {
        std::string line;
        valdrin_change first;
        int changes;
    } rows[] = {
        {"\xC2\xA0" + code, {VALDRIN_CHANGE_REMOVED, 1, 1, 1, 1, 2, 0xA0, 0}, 1},
        {code.substr(0, 50) + "\xE2\x80\x8B" + code.substr(50), {VALDRIN_CHANGE_REMOVED, 1, 51, 51, 1, 3, 0x200B, 0}, 1},
        {"Device code: " + code, {VALDRIN_CHANGE_CUT, 1, 1, 1, 12, 12, 'D', 0}, 1},
        {"\xE2\x80\x9C" + code + "\xE2\x80\x9D", {VALDRIN_CHANGE_CUT, 1, 1, 1, 1, 3, 0x201C, 0}, 2},
        {dashed,
         {VALDRIN_CHANGE_MAPPED, 1, static_cast<int>(dash) + 1, static_cast<int>(dash) + 1, 1, 3, 0x2013, '-'},
         1},
    };
    for (const row &r : rows) {
        const auto v = read(r.line);
        ASSERT_EQ(v->ok, 1) << r.line << ": " << v->sentence;
        EXPECT_EQ(std::string(v->text, static_cast<size_t>(v->text_length)), kId);
        EXPECT_EQ(v->changes, r.changes) << r.line;
        const valdrin_change &c = v->change[0];
        EXPECT_EQ(c.kind, r.first.kind) << r.line;
        EXPECT_EQ(c.line, r.first.line);
        EXPECT_EQ(c.character, r.first.character) << r.line;
        EXPECT_EQ(c.byte, r.first.byte) << r.line;
        EXPECT_EQ(c.characters, r.first.characters) << r.line;
        EXPECT_EQ(c.bytes, r.first.bytes) << r.line;
        EXPECT_EQ(c.code_point, r.first.code_point) << r.line;
        EXPECT_EQ(c.symbol, r.first.symbol) << r.line;
        EXPECT_NE(v->note[0], '\0');
        EXPECT_EQ(std::string(v->code), code);
        // --strict refuses what needed changing, and says so.
        const auto strict = read(r.line, VALDRIN_READ_STRICT);
        EXPECT_EQ(strict->ok, 0);
        EXPECT_EQ(strict->refused, 1);
        EXPECT_EQ(strict->status, VALDRIN_OK);
        EXPECT_EQ(std::string(strict->sentence).rfind("the line is not a code alone: ", 0), 0u) << strict->sentence;
    }
    // A bare code, with ASCII white space around it, is no change.
    const auto bare = read(" \t" + code + "\r\n", VALDRIN_READ_STRICT);
    EXPECT_EQ(bare->ok, 1);
    EXPECT_EQ(bare->changes, 0);
    EXPECT_EQ(bare->note[0], '\0');
}

// The first character that is no symbol, in characters and in bytes, before
// the length; the zero byte is one of them.
TEST(Paste, ForeignCharactersFirst)
{
    const std::string code = code_of(kId);
    const auto quoted = read("\xC3\xA9" + code.substr(0, 20) + "#");
    EXPECT_EQ(quoted->status, VALDRIN_E_SYMBOL);
    EXPECT_EQ(quoted->line_character, 1);
    EXPECT_EQ(quoted->line_byte, 1);
    EXPECT_STREQ(quoted->sentence,
                 "U+00E9 is not a code symbol (character 1, bytes 1 to 2 of the line, in the header's key field)");
    const std::string zero = code.substr(0, 45) + std::string(1, '\0') + code.substr(46);
    const auto z = read(zero);
    EXPECT_EQ(z->status, VALDRIN_E_SYMBOL);
    EXPECT_EQ(z->position, 46);
    EXPECT_EQ(z->field, VALDRIN_FIELD_BODY);
    EXPECT_GT(z->suggestions, 0) << "a zero byte is mended like any foreign character";
    EXPECT_EQ(std::string(z->suggestion[0].code), code);
    // After a character of two bytes, the byte is one more than the character.
    const auto after = read("\xC2\xA0" + code.substr(0, 10) + "x" + code.substr(11));
    EXPECT_EQ(after->status, VALDRIN_E_SYMBOL);
    EXPECT_EQ(after->line_character, 12);
    EXPECT_EQ(after->line_byte, 13);
}

TEST(Paste, LongLines)
{
    auto v = std::make_unique<valdrin_verdict>();
    // Refused by its size alone: none of its bytes are read.
    const char one = ':';
    EXPECT_EQ(valdrin_read_line(&one, 1000000, nullptr, 0, v.get()), VALDRIN_E_LINE_LENGTH);
    EXPECT_STREQ(v->sentence, "the line has 1000000 bytes; a line that holds a code has at most 4096");
    const std::string longest(VALDRIN_LINE_MAX, ' ');
    EXPECT_EQ(valdrin_read_line(longest.data(), longest.size(), nullptr, 0, v.get()), VALDRIN_OK);
    EXPECT_EQ(v->blank, 1);
    // In a text of many lines, a line without a line feed in its first
    // VALDRIN_LINE_MAX + 1 bytes is an item of its own, not ended.
    const std::string text(VALDRIN_LINE_MAX + 10, '#');
    EXPECT_EQ(valdrin_read_next(text.data(), text.size(), nullptr, VALDRIN_READ_MORE, v.get()), VALDRIN_LINE_MAX + 1);
    EXPECT_EQ(v->status, VALDRIN_E_LINE_LENGTH);
    EXPECT_EQ(v->ended, 0);
}

TEST(Paste, ManyLines)
{
    const std::string code = code_of(kId);
    auto v = std::make_unique<valdrin_verdict>();
    const auto next = [&](const std::string &text, unsigned flags) {
        return valdrin_read_next(text.data(), text.size(), &kNow, flags, v.get());
    };
    // An unended line waits for more; without VALDRIN_READ_MORE it is the last.
    EXPECT_EQ(next(code, VALDRIN_READ_MORE), 0);
    EXPECT_EQ(next(code, 0), static_cast<int>(code.size()));
    EXPECT_EQ(v->ok, 1);
    EXPECT_EQ(v->ended, 0);
    EXPECT_EQ(next(code + "\r\nrest", VALDRIN_READ_MORE), static_cast<int>(code.size()) + 2);
    EXPECT_EQ(v->ended, 1);
    // A blank line is an item of its own, with nothing else.
    EXPECT_EQ(next(" \t\r\n" + code + "\n", VALDRIN_READ_MORE), 4);
    EXPECT_EQ(v->blank, 1);
    EXPECT_EQ(v->ok, 0);
    // A code wrapped over two lines: one item, two lines, the join said.
    const std::string wrapped = code.substr(0, 76) + "\r\n" + code.substr(76) + "\n";
    EXPECT_EQ(next(wrapped.substr(0, 78), VALDRIN_READ_MORE), 0) << "the first half waits for the second";
    EXPECT_EQ(next(wrapped, VALDRIN_READ_MORE), static_cast<int>(wrapped.size()));
    EXPECT_EQ(v->ok, 1);
    EXPECT_EQ(v->lines, 2);
    EXPECT_EQ(std::string(v->text, static_cast<size_t>(v->text_length)), kId);
    ASSERT_EQ(v->changes, 1);
    EXPECT_EQ(v->change[0].kind, VALDRIN_CHANGE_JOINED);
    EXPECT_EQ(v->change[0].character, 77);
    std::vector<char> out(VALDRIN_RECORD_SIZE);
    ASSERT_GT(valdrin_record(v.get(), "line", 3, 0, out.data(), out.size()), 0);
    EXPECT_NE(std::string(out.data()).find(",\"lines\":[3,4]"), std::string::npos) << out.data();
    // A rejected line and a line that does not finish it: the first alone.
    const std::string two = code.substr(0, 76) + "\n" + code + "\n";
    EXPECT_EQ(next(two, 0), 77);
    EXPECT_EQ(v->status, VALDRIN_E_CODE_LENGTH);
    EXPECT_EQ(v->lines, 1);
}

// A seeded round trip: device IDs in generated messes come back, each with
// the changes said.
TEST(Paste, MessesRoundTrip)
{
    VALDRIN_SEEDED_RNG(rng);
    const char *const kBefore[] = {"",
                                   " ",
                                   "\t",
                                   "\"",
                                   "'",
                                   "(",
                                   "`",
                                   "code=",
                                   "Device code: ",
                                   "\xC2\xA0",
                                   "\xE2\x80\x8B",
                                   "\xEF\xBB\xBF",
                                   "\xE2\x80\x9C",
                                   "\xC2\xAB",
                                   "<",
                                   "| "};
    const char *const kAfter[] = {"",  " ",        "\t",           "\"",           "'",        ")", "`",  ".", ",",
                                  ";", "\xC2\xA0", "\xE2\x80\x8B", "\xE2\x80\x9D", "\xC2\xBB", ">", " |", "\r"};
    const char kIdChars[] = "ABCDEF0123456789&_\\";
    auto v = std::make_unique<valdrin_verdict>();
    for (int i = 0; i < 2000; ++i) {
        std::string id = i % 2 == 0 ? "PCI\\VEN_" : "USB\\VID_";
        for (uint64_t n = 4 + rng() % 40; n > 0; --n)
            id.push_back(kIdChars[rng() % (sizeof kIdChars - 1)]);
        const auto part = [&](uint64_t base, uint64_t range) {
            return static_cast<unsigned short>(base + rng() % range);
        };
        const valdrin_time from{part(1700, 600), part(1, 12), part(1, 28), part(0, 24), part(0, 60), 0, 0};
        std::string code = code_of(id, from);
        // An invisible character inside, now and then.
        const bool hyphen = rng() % 4 == 0;
        if (hyphen)
            code.insert(static_cast<size_t>(1 + rng() % (code.size() - 1)), "\xC2\xAD");
        std::string before = kBefore[rng() % std::size(kBefore)];
        const std::string after = kAfter[rng() % std::size(kAfter)];
        // A full stop ends a sentence; after a bare code it is one symbol
        // more, and the line is read as the code it stands for.
        if (after == ".")
            before = "The code is " + before;
        const std::string line = before + code + after;
        valdrin_read_line(line.data(), line.size(), &kNow, VALDRIN_READ_LIKELY, v.get());
        ASSERT_EQ(v->ok, 1) << line << ": " << v->sentence;
        EXPECT_EQ(std::string(v->text, static_cast<size_t>(v->text_length)), id) << line;
        EXPECT_GT(v->likely, 0);
        // Only ASCII white space around the code goes without a word.
        const auto blank = [](const std::string &s) { return s.find_first_not_of(" \t\r") == std::string::npos; };
        EXPECT_EQ(v->changes == 0, !hyphen && blank(before) && blank(after)) << line;
        EXPECT_EQ(v->note[0] == '\0', v->changes == 0) << line;
    }
}

} // namespace
