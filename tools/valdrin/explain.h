// SPDX-License-Identifier: MIT
// What is wrong with a code string, as the library words it
// (valdrin_explain), the codes it suggests in its place (valdrin_suggest),
// and the names the JSON output gives the library's values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "valdrin.h"

namespace valdrin_cli {

// The field's name as messages and JSON objects give it; null for
// VALDRIN_FIELD_NONE.
const char *field_name(int field);

// An edit's name in JSON objects: "replace", "swap", "drop" or "add".
const char *edit_name(int edit);

// The library's sentence for code, which it rejects or whose text is
// suspect, and its diagnosis in *d; empty when nothing is wrong. Every byte
// of code counts, a zero byte too.
std::string explain_code(std::string_view code, valdrin_diagnosis *d);

// The library's best suggestions for code, at most max; none when code
// holds a zero byte, which the library would not see.
std::vector<valdrin_suggestion> suggest_codes(std::string_view code, size_t max);

// How a message ends with the first max suggestions: "; did you mean TEXT
// (CODE)?", "; did you mean TEXT (CODE), TEXT (CODE) or TEXT (CODE)?"; empty
// for none.
std::string suggestion_words(const std::vector<valdrin_suggestion> &found, size_t max);

} // namespace valdrin_cli
