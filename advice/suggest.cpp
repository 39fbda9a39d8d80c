// SPDX-License-Identifier: MIT
#include "suggest.h"

#include "one_pass/one_pass.h"

namespace valdrin {

bool worth_mending(std::string_view code, size_t *foreign)
{
    const size_t n = code.size();
    if (n > kMaxCodeInput)
        return false;
    // A code of another length needs mending whatever it holds, so only its characters are looked
    // at.
    if (written_length(n)) {
        char text[kMaxText + 1];
        const ptrdiff_t t = check_code(code, text, nullptr);
        if (t >= 0 && suspect_position({text, static_cast<size_t>(t)}) == 0)
            return false;
    }
    *foreign = n;
    // n stands for none found, since no index reaches it; that is also how a second such character
    // is told from the first.
    for (size_t i = 0; i < n; ++i)
        if (symbol_digit(static_cast<unsigned char>(code[i])) < 0) {
            if (*foreign != n)
                return false;
            *foreign = i;
        }
    return true;
}

char look_alike(char c)
{
    // Keys next to a symbol's, or characters drawn like one, that a hand
    // copying a code types for it.
    switch (c) {
    case ';': return ':';
    case ',': return '.';
    case '|':
    case '\\': return '/';
    case '[':
    case '}':
    case ')': return ']';
    case '*': return '+';
    case '^':
    case '`': return '~';
    case '"': return '=';
    case '\'': return '.';
    default: return '\0';
    }
}

bool mends(const char *code, size_t len, char *text, size_t *text_size)
{
    cipher_params header;
    const ptrdiff_t n = read_one_pass({code, len}, text, &header);
    // No mend is shorter than four characters: the empty text can be an ID,
    // but every sound header alone decodes to it, so it tells no mend from
    // another, and a text that short was cut, not mistyped.
    if (n < static_cast<ptrdiff_t>(kShortestSuggested) || suspect_position({text, static_cast<size_t>(n)}) != 0)
        return false;
    *text_size = static_cast<size_t>(n);
    return true;
}

} // namespace valdrin
