// SPDX-License-Identifier: MIT
#include "json.h"

#include <charconv>

namespace valdrin_cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

} // namespace

namespace {

// Lookup tables: a batch of a million texts spends most of its tool time in
// these two loops, and a table lookup per byte halves it.
struct tables {
    bool plain[256]; // printable ASCII other than quote and backslash
    char hex[256][2];
    constexpr tables() : plain(), hex()
    {
        for (int c = 0; c < 256; ++c) {
            plain[c] = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
            hex[c][0] = kHex[c >> 4];
            hex[c][1] = kHex[c & 15];
        }
    }
};
constexpr tables kTables;

bool plain(unsigned char c) { return kTables.plain[c]; }

} // namespace

void append_json_string(std::string &out, std::string_view bytes)
{
    out.push_back('"');
    for (size_t i = 0; i < bytes.size();) {
        // Runs of characters that stand for themselves go in at once: a
        // device ID is one run, or a few around its backslashes.
        size_t run = i;
        while (run < bytes.size() && plain(static_cast<unsigned char>(bytes[run])))
            ++run;
        out.append(bytes.data() + i, run - i);
        if (run == bytes.size())
            break;
        i = run + 1;
        const auto c = static_cast<unsigned char>(bytes[run]);
        const char ch = bytes[run];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            } else if (c >= 0x80) {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

void append_hex(std::string &out, std::string_view bytes)
{
    char buf[256];
    while (!bytes.empty()) {
        const size_t n = bytes.size() < sizeof buf / 2 ? bytes.size() : sizeof buf / 2;
        for (size_t i = 0; i < n; ++i) {
            const char *pair = kTables.hex[static_cast<unsigned char>(bytes[i])];
            buf[2 * i] = pair[0];
            buf[2 * i + 1] = pair[1];
        }
        out.append(buf, 2 * n);
        bytes.remove_prefix(n);
    }
}

void append_number(std::string &out, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

} // namespace valdrin_cli
