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

} // namespace valdrin_cli
