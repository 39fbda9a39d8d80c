// SPDX-License-Identifier: MIT
// A reading as the failure messages of the tests print it.
#pragma once

#include <cstdio>
#include <string>

#include "reading.h"

namespace valdrin_test {

inline std::string describe(const valdrin::utc_reading &r)
{
    char s[48];
    std::snprintf(s, sizeof s, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{r.year}, unsigned{r.month},
                  unsigned{r.day}, unsigned{r.hour}, unsigned{r.minute}, unsigned{r.second}, unsigned{r.millisecond});
    return s;
}

} // namespace valdrin_test
