// SPDX-License-Identifier: MIT
// A line as people paste it: cleaned, searched for a code, and diagnosed as
// a person reads it.
//
// Cleaning drops ASCII white space around the code silently, removes Unicode
// spaces and invisible format characters (zero-width spaces, the byte order
// mark, the soft hyphen, direction marks) around the code and the invisible
// ones inside it, and maps look-alikes of the symbols to them: the dashes and
// the minus sign to '-', fullwidth forms to their ASCII letters, "\/" (a JSON
// encoder's '/') to '/'. A look-alike counts only where its ASCII letter is a
// symbol of this build's alphabet.
//
// Finding: where the cleaned line is no code, each run of symbols in it is
// tried as it is and without a ':', '=' or '.' at either end (a label's
// colon, a sentence's full stop). A run is taken only when it decodes to a
// text that can be a device ID and no other run does. A line that is one run
// and decodes is taken whatever its text, as a bare code always was.
//
// Every change but ASCII white space around the code is kept as a
// line_change and said in one sentence, the note.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code.h"
#include "device_id.h"
#include "explain.h"
#include "likely.h"
#include "suggest.h"

namespace valdrin {

// Longest line read; a longer one is refused by its size.
inline constexpr size_t kLineMax = 4096;
inline constexpr size_t kChangesKept = 8;
// Suggestions a verdict keeps.
inline constexpr size_t kVerdictSuggestions = 16;

// The kinds of change, numbered as the public interface numbers them.
enum class change_kind : int { removed = 1, mapped = 2, cut = 3, joined = 4 };

// One change, where it lies: line 1 or 2 (a wrapped code), the first
// character concerned from 1 in characters and in bytes, how many of each,
// the first character's code point (-1 for a byte that is no UTF-8) and,
// for a mapping, the symbol it stands for.
struct line_change {
    int kind, line, character, byte, characters, bytes, code_point, symbol;
};

// The flags, numbered as the public interface numbers them.
inline constexpr unsigned kReadStrict = 1, kReadLikely = 2, kReadHeader = 4, kReadMore = 8;

// The statuses of a verdict, numbered as the public interface numbers them.
enum class read_status : int {
    ok = 0,
    code_length = -4,
    symbol = -5,
    header = -6,
    body = -7,
    line_length = -11,
    ambiguous = -12
};
int read_status_of(code_error e);

// A code point as U+00A0 (four hexadecimal digits, or six past U+FFFF)
// into out; returns its length.
inline constexpr size_t kCodePointText = 8;
size_t put_code_point(uint32_t cp, char *out);

// What the reading of a line found, beside what it writes into the caller's
// buffers.
enum class line_outcome { blank, found, ambiguous, none, too_long };

struct line_scan {
    line_outcome outcome = line_outcome::none;
    // found: the code (in the code buffer), its text (text_size bytes in the
    // text buffer, or -1 with kReadHeader and a body no writer makes) and
    // header; none: the cleaned line, of code_size characters, the first
    // code_kept bytes of it in the code buffer.
    uint32_t code_size = 0, code_kept = 0;
    int32_t text_size = -1;
    cipher_params params{};
    bool header_sound = false;
    // found: where the code starts in the line; none: the fault's place.
    int line = 0, character = 0, byte = 0;
    code_fault fault{};
    uint32_t changes = 0; // counted; at most kChangesKept kept
    // The code the suggestions are made for (none: the cleaned line, or its
    // longest run), of subject_size bytes in the subject buffer; 0 for none.
    uint32_t subject_size = 0;
};

// Buffers the reading writes into, each terminated with a zero.
struct line_buffers {
    char *code;     // kMaxCodeInput + 1 bytes
    char *text;     // kMaxText + 1 bytes
    char *subject;  // kMaxCodeInput + 2 bytes
    char *sentence; // kSentenceSize bytes: what is wrong
    char *note;     // kSentenceSize bytes: what was changed
    // Takes the i-th change, for i below kChangesKept.
    void (*put_change)(void *context, size_t i, const line_change &c);
    void *context;
};

// Reads one line (second empty) or, as one code wrapped over two, a line and
// the next (second not empty: only a code that spans both is found). A line
// of more than kLineMax bytes (size alone) is too_long, none of it read.
// A line, and the next when they are read as one wrapped code.
struct line_pair {
    std::string_view first, second;
};
line_scan scan_line(const line_pair &lines, unsigned flags, const line_buffers &b);

// Whether text, from its start, holds a whole line (an LF) within the first
// kLineMax + 1 bytes, and where it ends: the line's size without its LF and
// a CR before it, and the bytes it takes with its LF.
struct line_span {
    bool whole;
    size_t size, taken;
};
line_span next_line(std::string_view text);

// Whether a line holds nothing but white space and invisible characters.
bool blank_line(std::string_view line);
// Whether a line that holds no code could be the first half of a wrapped
// one: it ends in a symbol.
bool could_continue(std::string_view line);

// The likely reading of p at now and its aliases, each to take; returns
// how many. Out of line, so that its readings are not on the stack beneath
// a line's reading.
size_t likely_each(const cipher_params &p, const utc_reading &now, void (*take)(void *, size_t, const utc_reading &),
                   void *context);

// Why a line of size bytes is refused; kLineMax + 1 stands for a line
// whose end was not seen.
size_t line_length_sentence(size_t size, char *out);

// The suspect sentence, or the refusal under kReadStrict of a line that
// needed changing, into out (kSentenceSize bytes).
size_t strict_sentence(const char *note, char *out);

// The whole verdict of a line into v, a struct with the members of the
// public valdrin_verdict. now is read with kReadLikely alone. With second
// not empty, the two lines as one wrapped code; returns whether a code was
// found (for a pair that makes none, the verdict is no verdict).
// The suggestions for the code of size symbols at code into v. Out of line,
// so that its frame is not beneath a line's reading.
template <class Verdict> [[gnu::noinline]] void suggest_into(const char *code, size_t size, Verdict *v)
{
    v->suggestions = static_cast<int>(suggest_codes({code, size}, v->suggestion, kVerdictSuggestions));
}

// What a reading is asked for: the flags and, with kReadLikely, the time
// now; one argument, so that no call passes arguments on the stack.
struct read_options {
    const utc_reading *now;
    unsigned flags;
};

template <class Verdict>
bool read_pasted(std::string_view first, std::string_view second, const read_options &o, Verdict *v)
{
    const unsigned flags = o.flags;
    v->status = 0;
    v->ok = 0;
    v->blank = 0;
    v->refused = 0;
    v->lines = second.empty() ? 1 : 2;
    v->ended = 0;
    v->field = 0;
    v->position = 0;
    v->length = 0;
    v->line_character = 0;
    v->line_byte = 0;
    v->suspect = 0;
    v->suspect_byte = 0;
    v->code_length = 0;
    v->text_length = -1;
    v->changes = 0;
    v->suggestions = 0;
    v->likely = (flags & kReadLikely) != 0 ? 0 : -1;
    v->params = {0, 0, 0};
    v->code[0] = '\0';
    v->text[0] = '\0';
    v->sentence[0] = '\0';
    v->note[0] = '\0';
    // A line that holds no code has no changes and no readings: their room,
    // one run of bytes, holds the code its suggestions are made for; for a
    // code found, that is the code itself. Until the line is read, the room
    // is the search's scratch, which the changes of a code found replace.
    static_assert(sizeof v->change + sizeof v->readings >= kMaxCodeInput + 2);
    char *subject = reinterpret_cast<char *>(v->change);
    const line_buffers b{v->code,
                         v->text,
                         subject,
                         v->sentence,
                         v->note,
                         [](void *context, size_t i, const line_change &c) {
                             static_cast<Verdict *>(context)->change[i] = {
                                 c.kind, c.line, c.character, c.byte, c.characters, c.bytes, c.code_point, c.symbol};
                         },
                         v};
    const line_scan s = scan_line({first, second}, flags, b);
    v->changes = static_cast<int>(s.changes);
    v->code_length = static_cast<int>(s.code_size);
    v->line_character = s.character;
    v->line_byte = s.byte;
    if (s.header_sound)
        v->params = {s.params.key, s.params.multiplier, s.params.addend};
    switch (s.outcome) {
    case line_outcome::blank: v->blank = 1; return false;
    case line_outcome::too_long: v->status = static_cast<int>(read_status::line_length); return false;
    case line_outcome::ambiguous: v->status = static_cast<int>(read_status::ambiguous); return false;
    case line_outcome::none:
        if (!second.empty())
            return false;
        break;
    case line_outcome::found: break;
    }
    if (s.outcome == line_outcome::none) {
        v->status = read_status_of(s.fault.error);
        v->field = static_cast<int>(s.fault.field);
        v->position = s.fault.field == code_field::none ? 0 : static_cast<int>(s.fault.position) + 1;
        v->length = static_cast<int>(s.fault.length);
    } else {
        v->text_length = static_cast<int>(s.text_size);
        if (s.text_size >= 0) {
            const size_t at = suspect_position({v->text, static_cast<size_t>(s.text_size)});
            if (at > 0) {
                v->suspect = static_cast<int>(at);
                v->suspect_byte = static_cast<unsigned char>(v->text[at - 1]);
                code_fault unused;
                explain_code({v->code, s.code_size}, &unused, v->sentence);
            }
        }
        if ((flags & kReadStrict) != 0 && (v->suspect > 0 || s.changes > 0)) {
            v->refused = 1;
            if (v->suspect == 0)
                strict_sentence(v->note, v->sentence);
        } else {
            v->ok = 1;
        }
        if ((flags & kReadLikely) != 0) {
            const size_t n = likely_each(
                s.params, *o.now,
                [](void *context, size_t i, const utc_reading &r) {
                    static_cast<Verdict *>(context)->readings[i] = {r.year,   r.month,  r.day,        r.hour,
                                                                    r.minute, r.second, r.millisecond};
                },
                v);
            v->likely = static_cast<int>(n);
        }
    }
    // Suggestions for a code that is rejected or whose text is suspect.
    if (s.subject_size > 0 && (v->status < 0 || v->suspect > 0))
        suggest_into(s.outcome == line_outcome::found ? v->code : subject, s.subject_size, v);
    return s.outcome == line_outcome::found;
}

// The next item of a text of many lines into v: a blank line, a line, or a
// line and the next as one wrapped code. Returns the bytes it took, 0 when
// text holds no whole item yet (with kReadMore) or none at all.
template <class Verdict> size_t read_next_item(std::string_view text, const read_options &asked, Verdict *v)
{
    if (text.empty())
        return 0;
    const bool more = (asked.flags & kReadMore) != 0;
    const read_options o{asked.now, asked.flags & ~kReadMore};
    line_span a = next_line(text);
    if (!a.whole) {
        if (a.size <= kLineMax && more)
            return 0;
        if (a.size <= kLineMax) // the last line, without a line feed
            a = {true, text.size(), text.size()};
    }
    const std::string_view first(text.data(), a.size);
    const bool ended = a.whole && a.taken > a.size && text[a.taken - 1] == '\n';
    if (blank_line(first) && a.whole) {
        read_pasted(std::string_view(), std::string_view(), o, v);
        v->ended = ended ? 1 : 0;
        return a.taken;
    }
    if (!a.whole) { // longer than any line that holds a code
        read_pasted(first, std::string_view(), o, v);
        return a.taken;
    }
    // A line that ends in a symbol may go on in the next (a code a mail
    // client wrapped), unless it is a bare code whose text can be a device
    // ID: a line that holds no code, a code whose text no device ID can be,
    // and a code found among other text (a code cut at a line's end may
    // read as a shorter one, as a code cut at a triplet decodes to the
    // start of its text) are tried with the next line.
    const bool found = read_pasted(first, std::string_view(), o, v);
    if ((found && v->suspect == 0 && v->changes == 0) || v->status == static_cast<int>(read_status::line_length) ||
        v->status == static_cast<int>(read_status::ambiguous) || !ended || !could_continue(first)) {
        v->ended = ended ? 1 : 0;
        return a.taken;
    }
    const std::string_view rest(text.data() + a.taken, text.size() - a.taken);
    line_span b = next_line(rest);
    if (!b.whole) {
        if (b.size <= kLineMax && more) {
            return 0;
        }
        b = {true, rest.size(), rest.size()};
    }
    const std::string_view second(rest.data(), b.size);
    if (!second.empty() && !blank_line(second) && second.size() <= kLineMax && read_pasted(first, second, o, v)) {
        v->ended = b.taken > b.size && rest[b.taken - 1] == '\n' ? 1 : 0;
        return a.taken + b.taken;
    }
    read_pasted(first, std::string_view(), o, v);
    v->ended = 1;
    return a.taken;
}

} // namespace valdrin
