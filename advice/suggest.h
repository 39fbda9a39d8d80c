// SPDX-License-Identifier: MIT
// The codes one edit away from a code that is rejected or whose text is
// suspect, whose texts can be device IDs, best first.
//
// The edits are those of a hand that copies a code: one symbol replaced (a
// character outside the alphabet by each symbol), two adjacent symbols
// swapped, one symbol dropped, one added. A code's length leaves room for one
// kind at a time: a length a writer makes for replacing and swapping, one
// more for dropping, one fewer for adding. Edits that give the same code are
// tried once (the first symbol of a run dropped, a symbol added before a run
// of its own).
//
// The loops are templates over what receives the candidates, so that the
// ranking calls no function through a pointer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "code.h"
#include "codec.h"
#include "device_id.h"
#include "one_pass/one_pass.h"

namespace valdrin {

// The kinds of edit, numbered as the public interface numbers them: the
// order in which equal texts are ranked.
enum class edit_kind : int { replace = 1, swap = 2, drop = 3, add = 4 };

// A code one edit away, its text (which can be a device ID) and the text's
// device_id_score. position counts from 1: the symbol replaced or dropped,
// the first of the two swapped, the symbol added in the new code.
struct candidate {
    std::string_view code, text;
    edit_kind edit;
    size_t position;
    int score;
};

// Whether code is one to mend: rejected or with a suspect text, at most
// kMaxCodeInput long, with at most one character outside the alphabet (two
// are never mended by one edit). *foreign receives that character's
// position, or code.size() when there is none.
bool worth_mending(std::string_view code, size_t *foreign);

// The shortest text offered as a mend: every device ID is an enumerator, a
// backslash and a device part, or a compatible ID such as *PNP0A03, so a
// shorter text comes from a code cut short, not from a slip.
inline constexpr size_t kShortestSuggested = 4;

// The symbol a foreign character most likely stands for (':' for ';', '.'
// for ',', '/' for '\\' or '|', ']' for '[', ...), or '\0' for none.
char look_alike(char c);

// Whether a writer makes the len symbols at code and their text (into text,
// kMaxText + 1 bytes) can be a device ID of at least kShortestSuggested
// characters; then its length in *text_size.
bool mends(const char *code, size_t len, char *text, size_t *text_size);

constexpr bool written_length(size_t n) { return n >= kHeaderDigits && n <= kMaxCode && (n - kHeaderDigits) % 3 == 0; }

// Calls visit(candidate) for every candidate of code, by edit kind, then
// position, then the symbol's digit. Returns how many there were.
template <class Visit> size_t each_candidate(std::string_view code, Visit &&visit)
{
    size_t foreign;
    if (!worth_mending(code, &foreign))
        return 0;
    const size_t n = code.size();
    const bool clean = foreign == n;
    // One byte of slack beyond the longest code an edit makes.
    char s[kMaxCode + 2];
    char text[kMaxText + 1];
    size_t count = 0;
    const auto attempt = [&](size_t len, edit_kind edit, size_t position) {
        size_t t;
        if (!mends(s, len, text, &t))
            return;
        ++count;
        const std::string_view tv(text, t);
        visit(candidate{{s, len}, tv, edit, position, device_id_score(tv)});
    };
    if (written_length(n)) {
        std::memcpy(s, code.data(), n);
        for (size_t p = clean ? 0 : foreign; p < (clean ? n : foreign + 1); ++p) {
            const char was = s[p];
            for (size_t d = 0; d < 10; ++d) {
                if (kAlphabet[d] == was)
                    continue;
                s[p] = kAlphabet[d];
                attempt(n, edit_kind::replace, p + 1);
            }
            s[p] = was;
        }
        for (size_t p = 0; clean && p + 1 < n; ++p) {
            if (s[p] == s[p + 1])
                continue;
            std::swap(s[p], s[p + 1]);
            attempt(n, edit_kind::swap, p + 1);
            std::swap(s[p], s[p + 1]);
        }
    } else if (n > 0 && written_length(n - 1)) {
        for (size_t p = 0; p < n; ++p) {
            if (clean ? p > 0 && code[p - 1] == code[p] : p != foreign)
                continue;
            std::memcpy(s, code.data(), p);
            std::memcpy(s + p, code.data() + p + 1, n - p - 1);
            attempt(n - 1, edit_kind::drop, p + 1);
        }
    } else if (written_length(n + 1) && clean) {
        for (size_t p = 0; p <= n; ++p)
            for (size_t d = 0; d < 10; ++d) {
                if (p > 0 && code[p - 1] == kAlphabet[d])
                    continue;
                std::memcpy(s, code.data(), p);
                s[p] = kAlphabet[d];
                std::memcpy(s + p + 1, code.data() + p, n - p);
                attempt(n + 1, edit_kind::add, p + 1);
            }
    }
    return count;
}

// The best max candidates of code in out, an array of entries with the
// members code and text (char arrays of at least kMaxCode + 1 and kMaxText +
// 1), edit and position (int), best first: the foreign character replaced by
// its look-alike first, then by score, a swap before a replacement of the
// same score, then in the order of each_candidate. Returns how many
// candidates there are, possibly more than max.
// Whether candidate c, which puts the foreign character's look-alike in its
// place when alike, ranks before a kept entry e (e_alike likewise).
template <class Entry> bool ranks_before(const candidate &c, bool alike, const Entry &e, bool e_alike)
{
    if (alike != e_alike)
        return alike;
    const int score = device_id_score(e.text);
    return c.score > score ||
           (c.score == score && c.edit == edit_kind::swap && e.edit == static_cast<int>(edit_kind::replace));
}

template <class Entry> size_t suggest_codes(std::string_view code, Entry *out, size_t max)
{
    static_assert(sizeof out->code > kMaxCode && sizeof out->text > kMaxText);
    // The one foreign character a code may have to be mended, and what it
    // most likely stands for.
    size_t foreign = code.size();
    for (size_t i = 0; i < code.size() && foreign == code.size(); ++i)
        if (symbol_digit(static_cast<unsigned char>(code[i])) < 0)
            foreign = i;
    const char alike = foreign < code.size() ? look_alike(code[foreign]) : '\0';
    const auto is_alike = [&](int edit, size_t position, const char *mended) {
        return alike != '\0' && edit == static_cast<int>(edit_kind::replace) && position == foreign + 1 &&
               mended[foreign] == alike;
    };
    size_t kept = 0;
    return each_candidate(code, [&](const candidate &c) {
        const bool c_alike = is_alike(static_cast<int>(c.edit), c.position, c.code.data());
        // After every entry that ranks as high, so that equal scores keep
        // the order of each_candidate, but a swap before a replacement of
        // the same score: one given swap is likelier than one given
        // replacement, which is one of nine symbols (and a swap is never
        // tried where a symbol is foreign). The kept entries' scores are
        // worked out again, which costs less than keeping them: few
        // candidates qualify.
        size_t at = kept;
        while (at > 0 &&
               ranks_before(c, c_alike, out[at - 1],
                            is_alike(out[at - 1].edit, static_cast<size_t>(out[at - 1].position), out[at - 1].code)))
            --at;
        if (at >= max)
            return;
        const size_t last = kept < max ? kept : max - 1;
        for (size_t i = last; i > at; --i)
            out[i] = out[i - 1];
        Entry &e = out[at];
        std::memcpy(e.code, c.code.data(), c.code.size());
        e.code[c.code.size()] = '\0';
        std::memcpy(e.text, c.text.data(), c.text.size());
        e.text[c.text.size()] = '\0';
        e.edit = static_cast<int>(c.edit);
        e.position = static_cast<int>(c.position);
        if (kept < max)
            ++kept;
    });
}

} // namespace valdrin
