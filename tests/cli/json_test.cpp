// SPDX-License-Identifier: MIT
// The tool's JSON strings, read back by a strict reader of JSON strings:
// every text comes back byte for byte (a character's value is the byte),
// whichever bytes stand where in the eight-byte words the writer tests at
// once, and the writer stays within the room it asks for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "../support.h"
#include "json.h"

using namespace valdrin_cli;

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A JSON string as RFC 8259 has it, each character's value taken as a byte;
// nothing when it is not one, or holds a character above U+00FF.
std::optional<std::string> read_json_string(std::string_view s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c < 0x20)
            return std::nullopt;
        if (c == '\\') {
            if (i + 2 >= s.size())
                return std::nullopt;
            const char e = s[i + 1];
            const std::string_view simple = "\"\"\\\\//b\bf\fn\nr\rt\t";
            if (e == 'u') {
                if (i + 6 >= s.size())
                    return std::nullopt;
                unsigned v = 0;
                for (size_t k = i + 2; k < i + 6; ++k) {
                    const int d = hex_digit(s[k]);
                    if (d < 0)
                        return std::nullopt;
                    v = v * 16 + static_cast<unsigned>(d);
                }
                if (v > 0xFF)
                    return std::nullopt;
                out.push_back(static_cast<char>(v));
                i += 6;
                continue;
            }
            const size_t at = simple.find(e);
            if (at == std::string_view::npos || at % 2 != 0)
                return std::nullopt;
            out.push_back(simple[at + 1]);
            i += 2;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Two bytes of UTF-8 for U+0080..U+00FF: 110000xx 10xxxxxx.
        if ((c & 0xFE) != 0xC2 || i + 2 >= s.size() || (static_cast<unsigned char>(s[i + 1]) & 0xC0) != 0x80)
            return std::nullopt;
        out.push_back(static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F)));
        i += 2;
    }
    return out;
}

// Writes bytes into a buffer with a guard past the room json_string_max gives.
std::string write(const std::string &bytes)
{
    const size_t room = json_string_max(bytes.size());
    std::string buf(room + 16, '\xAA');
    const char *end = put_json_string(buf.data(), bytes);
    EXPECT_LE(static_cast<size_t>(end - buf.data()), room) << "for " << bytes.size() << " bytes";
    EXPECT_EQ(buf.substr(room), std::string(16, '\xAA')) << "written past the room";
    return buf.substr(0, static_cast<size_t>(end - buf.data()));
}

} // namespace

TEST(Json, EveryByteAtEveryPlaceOfTwoWords)
{
    // One byte of each value among plain ones, at each place of 33 bytes, so
    // that it falls in each lane of a sixteen-byte block, of an eight-byte
    // word after it and in the tail.
    for (int c = 0; c < 256; ++c) {
        for (size_t at = 0; at < 33; ++at) {
            std::string text(33, 'A');
            text[at] = static_cast<char>(c);
            const std::string json = write(text);
            EXPECT_EQ(read_json_string(json), text) << "byte " << c << " at " << at << ": " << json;
        }
    }
}

TEST(Json, KnownForms)
{
    EXPECT_EQ(write(""), "\"\"");
    EXPECT_EQ(write("PCI\\VEN_8086&DEV_1234\\3&11583659&0&F8"), "\"PCI\\\\VEN_8086&DEV_1234\\\\3&11583659&0&F8\"");
    EXPECT_EQ(write("a\"b\n\r\t\x01\x7f\xe9"), "\"a\\\"b\\n\\r\\t\\u0001\\u007f\xc3\xa9\"");
}

TEST(Json, GeneratedTextsComeBack)
{
    // Texts of every length up to 80, mostly plain with a few of each kind
    // that needs care (quote, backslash, control, DEL, high bytes).
    VALDRIN_SEEDED_RNG(rng);
    const std::string tricky = std::string("\"\\\x00\x01\x1f\x7f\x80\xbf\xc0\xff\n\r\t ", 14);
    for (int round = 0; round < 20000; ++round) {
        std::string text(static_cast<size_t>(rng() % 81), ' ');
        for (char &ch : text)
            ch = rng() % 8 == 0 ? tricky[static_cast<size_t>(rng() % tricky.size())]
                                : static_cast<char>(0x20 + rng() % 0x5f);
        const std::string json = write(text);
        ASSERT_EQ(read_json_string(json), text) << json;
    }
}

// put_hex against two digits a byte worked out here, for every byte value in
// every place of two sixteen-byte blocks and the tail, at every length to 80.
TEST(Json, HexOfEveryByteAtEveryPlace)
{
    const auto plain_hex = [](const std::string &bytes) {
        std::string out;
        for (const char ch : bytes) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(ch));
            out += two;
        }
        return out;
    };
    const auto hex = [](const std::string &bytes) {
        std::string buf(2 * bytes.size() + 16, '\xAA');
        const char *end = put_hex(buf.data(), bytes);
        EXPECT_EQ(static_cast<size_t>(end - buf.data()), 2 * bytes.size());
        EXPECT_EQ(buf.substr(2 * bytes.size()), std::string(16, '\xAA')) << "written past the digits";
        return buf.substr(0, 2 * bytes.size());
    };
    for (int c = 0; c < 256; ++c)
        for (size_t at = 0; at < 35; ++at) {
            std::string text(35, '\x5a');
            text[at] = static_cast<char>(c);
            ASSERT_EQ(hex(text), plain_hex(text)) << "byte " << c << " at " << at;
        }
    VALDRIN_SEEDED_RNG(rng);
    for (size_t n = 0; n <= 80; ++n) {
        const std::string text = valdrin_test::random_text(rng, n, 0, 255);
        ASSERT_EQ(hex(text), plain_hex(text)) << n << " bytes";
    }
}
