// SPDX-License-Identifier: MIT
// Messages joined from pieces by appending, which also keeps g++ 12's
// -Wrestrict false alarm on "literal" + std::string away.
#pragma once

#include <string>
#include <string_view>

namespace valdrin_cli {

template <class... Parts> std::string cat(const Parts &...parts)
{
    std::string s;
    (s.append(std::string_view(parts)), ...);
    return s;
}

inline std::string num(unsigned long long v) { return std::to_string(v); }

// A byte as 0xHH, upper-case digits.
inline std::string hex_byte(unsigned char c)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return {'0', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

} // namespace valdrin_cli
