// SPDX-License-Identifier: MIT
// The trace channel's cases, shared by the receiver tests and the viewer
// tests: what each call sends, and the bytes that must arrive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trace.h"

namespace trace_test {

struct trace_case {
    std::string name;
    std::function<void()> send;
    // The text up to its terminating zero, or the 255 bytes when there is
    // none; nullopt when nothing may be sent.
    std::optional<std::string> text;
};

// The 255 bytes a message with this text hands over: the text, then zeros.
inline std::string announced_bytes(const std::string &text)
{
    std::string bytes = text.substr(0, valdrin::kTraceAnnounced);
    bytes.resize(valdrin::kTraceAnnounced, '\0');
    return bytes;
}

// n characters that show where a text was cut: "abc...xyzabc...".
inline std::string letters(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

inline std::wstring widen(const std::string &s)
{
    std::wstring w;
    for (char c : s)
        w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return w;
}

inline std::vector<trace_case> trace_cases()
{
    using namespace valdrin;
    std::string all_bytes; // 1..255: control bytes, line feeds and 128..255 too
    for (int c = 1; c <= 255; ++c)
        all_bytes.push_back(static_cast<char>(c));
    std::string high_bytes; // 128..255
    std::wstring high_wide;
    for (int c = 128; c <= 255; ++c) {
        high_bytes.push_back(static_cast<char>(c));
        high_wide.push_back(static_cast<wchar_t>(c));
    }
    const std::string device = "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00";

    auto hex = [](int32_t v) { return [v] { send_trace_hex(v); }; };
    auto text = [](std::string s) { return [s] { send_trace_text(s.c_str()); }; };
    auto wide = [](std::wstring s) { return [s] { send_trace_wide(s.c_str()); }; };

    return {
        {"hex 0", hex(0), "0x0"},
        {"hex 255", hex(255), "0xff"},
        {"hex -1", hex(-1), "0xffffffff"},
        {"hex INT32_MIN", hex(INT32_MIN), "0x80000000"},
        {"hex INT32_MAX", hex(INT32_MAX), "0x7fffffff"},
        {"hex 0xabcdef (lower case, no leading zeros)", hex(0xabcdef), "0xabcdef"},
        {"text empty: the first byte is the zero", text(""), ""},
        {"text device ID", text(device), device},
        {"text bytes 1..254, byte for byte", text(all_bytes.substr(0, 254)), all_bytes.substr(0, 254)},
        {"text bytes 1..255: 255 arrive, no zero", text(all_bytes), all_bytes},
        {"text 254 characters: whole, with its zero", text(letters(254)), letters(254)},
        {"text 255 characters: no zero", text(letters(255)), letters(255)},
        {"text 259 characters: the first 255", text(letters(259)), letters(255)},
        {"text 300 characters: cut to 259, 255 arrive", text(letters(300)), letters(255)},
        {"text 5000 characters", text(letters(5000)), letters(255)},
        {"text NULL sends nothing", [] { send_trace_text(nullptr); }, std::nullopt},
        {"wide empty", wide(L""), ""},
        {"wide device ID", wide(widen(device)), device},
        {"wide cut before its first character above 255", wide(L"ab\x0100z"), "ab"},
        {"wide 255 then 256", wide(L"x\x00ff\x0100y"), "x\xff"},
        {"wide first character above 255: empty",
         wide(L"\x263a"
              L"abc"),
         ""},
        {"wide characters 128..255 are those bytes", wide(high_wide), high_bytes},
        {"wide characters 1..255: 255 arrive", wide(widen(all_bytes)), all_bytes},
        {"wide 300 characters: 255 arrive", wide(widen(letters(300))), letters(255)},
        {"wide highest character", wide(L"a\xffff"), "a"},
        {"wide NULL sends nothing", [] { send_trace_wide(nullptr); }, std::nullopt},
    };
}

} // namespace trace_test
