// SPDX-License-Identifier: MIT
#include "json.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace valdrin_cli {
namespace {

constexpr char kHex[] = "0123456789abcdef";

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

} // namespace

char *put_json_string(char *p, std::string_view bytes)
{
    *p++ = '"';
    const char *b = bytes.data();
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        // Runs of characters that stand for themselves are found first and
        // copied at once, so that the scan only reads. A device ID is one
        // run, or a few around its backslashes.
        size_t run = i;
        while (run < n && kTables.plain[static_cast<unsigned char>(b[run])])
            ++run;
        p = put(p, {b + i, run - i});
        if (run == n)
            break;
        i = run;
        const auto c = static_cast<unsigned char>(b[i]);
        switch (c) {
        case '"': p = put(p, "\\\""); break;
        case '\\': p = put(p, "\\\\"); break;
        case '\n': p = put(p, "\\n"); break;
        case '\r': p = put(p, "\\r"); break;
        case '\t': p = put(p, "\\t"); break;
        default:
            if (c < 0x20 || c == 0x7f) {
                p = put(p, "\\u00");
                *p++ = kHex[c >> 4];
                *p++ = kHex[c & 15];
            } else { // c >= 0x80: the rest of ASCII is plain or escaped above
                *p++ = static_cast<char>(0xC0 | (c >> 6));
                *p++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    *p++ = '"';
    return p;
}

void append_json_string(std::string &out, std::string_view bytes)
{
    const size_t at = out.size();
    out.resize(at + json_string_max(bytes.size()));
    out.resize(static_cast<size_t>(put_json_string(out.data() + at, bytes) - out.data()));
}

char *put_hex(char *p, std::string_view bytes)
{
    for (const char ch : bytes) {
        std::memcpy(p, kTables.hex[static_cast<unsigned char>(ch)], 2);
        p += 2;
    }
    return p;
}

static_assert(kNumberMax >= std::numeric_limits<long long>::digits10 + 2, "a sign and every digit");

char *put_number(char *p, long long v) { return std::to_chars(p, p + kNumberMax, v).ptr; }

void append_number(std::string &out, long long v)
{
    char buf[kNumberMax];
    out.append(buf, static_cast<size_t>(put_number(buf, v) - buf));
}

} // namespace valdrin_cli
