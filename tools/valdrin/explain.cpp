// SPDX-License-Identifier: MIT
#include "explain.h"

#include <cstring>

#include "text.h"

namespace valdrin_cli {

// Turns what the library says about a code into the names and words that the tool prints. The two
// name lookups treat an unlisted value differently: one returns null, which a caller has to test
// for, the other "?". The suggestions are fetched into a vector first, and a separate step joins
// them into the end of a message.
const char *field_name(int field)
{
    switch (field) {
    case VALDRIN_FIELD_KEY: return "key";
    case VALDRIN_FIELD_MULTIPLIER: return "multiplier";
    case VALDRIN_FIELD_ADDEND: return "addend";
    case VALDRIN_FIELD_BODY: return "body";
    default: return nullptr;
    }
}

const char *edit_name(int edit)
{
    switch (edit) {
    case VALDRIN_EDIT_REPLACE: return "replace";
    case VALDRIN_EDIT_SWAP: return "swap";
    case VALDRIN_EDIT_DROP: return "drop";
    case VALDRIN_EDIT_ADD: return "add";
    default: return "?";
    }
}

std::string explain_code(std::string_view code, valdrin_diagnosis *d)
{
    char sentence[VALDRIN_SENTENCE_SIZE];
    const int n = valdrin_explain(code.data(), code.size(), d, sentence, sizeof sentence);
    return n > 0 ? std::string(sentence, static_cast<size_t>(n)) : std::string();
}

std::vector<valdrin_suggestion> suggest_codes(std::string_view code, size_t max)
{
    std::vector<valdrin_suggestion> found;
    if (std::memchr(code.data(), '\0', code.size()) != nullptr)
        return found;
    found.resize(max);
    // code ends with a zero: the tool ends every item in place.
    const std::string whole(code);
    const int n = valdrin_suggest(whole.c_str(), found.data(), found.size());
    // A negative count keeps nothing and a larger one is cut to max: with max 3, 5 keeps three
    // entries and -1 none.
    found.resize(n > 0 ? (static_cast<size_t>(n) < max ? static_cast<size_t>(n) : max) : 0);
    return found;
}

std::string suggestion_words(const std::vector<valdrin_suggestion> &found, size_t max)
{
    const size_t n = found.size() < max ? found.size() : max;
    std::string words;
    // The test for i == 0 comes first, so a lone suggestion, which is also the last, opens the
    // question instead of starting with " or ".
    for (size_t i = 0; i < n; ++i)
        words += cat(i == 0 ? "; did you mean " : (i + 1 == n ? " or " : ", "), found[i].text, " (", found[i].code,
                     ")");
    return n == 0 ? words : cat(words, "?");
}

} // namespace valdrin_cli
