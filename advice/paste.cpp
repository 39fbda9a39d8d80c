// SPDX-License-Identifier: MIT
#include "paste.h"

#include <cstring>

#include "codec.h"

namespace valdrin {
namespace {

// GCC's scalar replacement of aggregates across calls would pass the places
// these calls take as more arguments than there are registers, some on the
// stack; they are kept whole.
#if defined(__GNUC__) && !defined(__clang__)
#  define VALDRIN_WHOLE_ARGUMENTS __attribute__((noipa))
#else
#  define VALDRIN_WHOLE_ARGUMENTS
#endif

// What a character of a pasted line is to the reading.
enum class kind : uint8_t {
    space,      // ASCII white space: dropped around the code without a word
    wide_space, // another Unicode space: removed around the code
    invisible,  // a format character nobody sees: removed around the code and inside it
    symbol,     // a code symbol, or a look-alike of one
    other
};

struct line_char {
    int32_t code_point; // -1 for a byte that is no UTF-8
    uint8_t bytes;      // 1 to 4, or 2 for "\/"
    uint8_t characters; // 1, or 2 for "\/"
    kind what;
    char symbol; // kind::symbol: the symbol it is or stands for
    bool mapped; // a look-alike, not the symbol itself
};

// What each ASCII character is, from the build's alphabet: one lookup a
// character, where the reading of a pasted line spends most of its time.
struct ascii_kinds {
    kind of[128];
    constexpr ascii_kinds() : of()
    {
        for (int c = 0; c < 128; ++c)
            of[c] = c == ' ' || (c >= '\t' && c <= '\r') ? kind::space : kind::other;
        for (const char *a = kAlphabet; *a != '\0'; ++a)
            of[static_cast<unsigned char>(*a)] = kind::symbol;
    }
};
constexpr ascii_kinds kAscii;

bool is_symbol(uint32_t c) { return c < 0x80 && kAscii.of[c] == kind::symbol; }

// The ASCII character a look-alike stands for, or 0: fullwidth forms, the
// dashes and the minus sign, and the small and mathematical forms of the
// other symbols.
inline uint32_t look_alike(uint32_t cp)
{
    if (cp >= 0xFF01 && cp <= 0xFF5E)
        return cp - 0xFEE0;
    if ((cp >= 0x2010 && cp <= 0x2015) || cp == 0x2043 || cp == 0x2212 || cp == 0xFE58 || cp == 0xFE63)
        return '-';
    switch (cp) {
    case 0x2044:
    case 0x2215: return '/';
    case 0x2236:
    case 0xFE13:
    case 0xFE55: return ':';
    case 0x2024:
    case 0xFE52: return '.';
    case 0xFE62: return '+';
    case 0xFE66: return '=';
    case 0xFE6B: return '@';
    case 0x2053:
    case 0x223C:
    case 0x301C: return '~';
    default: return 0;
    }
}

inline bool wide_space(uint32_t cp)
{
    return cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
           cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

inline bool invisible(uint32_t cp)
{
    return cp == 0xAD || cp == 0x34F || cp == 0x61C || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF;
}

// The character at s[i]: UTF-8 (no overlong forms, no surrogates), any other
// byte one character of its own. Inline in every pass over a line, where a
// pasted line's reading spends most of its time.
[[gnu::always_inline]] inline line_char char_at(std::string_view s, size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        const kind k = kAscii.of[b];
        if (k == kind::symbol)
            return {b, 1, 1, kind::symbol, static_cast<char>(b), false};
        if (k == kind::space)
            return {b, 1, 1, kind::space, 0, false};
        // A JSON encoder may write '/' as "\/"; where '\' is a symbol, the
        // pair is two symbols.
        if (b == '\\' && i + 1 < s.size() && s[i + 1] == '/' && is_symbol('/'))
            return {b, 2, 2, kind::symbol, '/', true};
        return {b, 1, 1, kind::other, 0, false};
    }
    const line_char not_utf8{-1, 1, 1, kind::other, 0, false};
    size_t n;
    uint32_t cp, least;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1Fu, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0Fu, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07u, least = 0x10000;
    } else {
        return not_utf8;
    }
    if (s.size() - i < n)
        return not_utf8;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return not_utf8;
        cp = cp << 6 | (c & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return not_utf8;
    const auto bytes = static_cast<uint8_t>(n);
    const auto point = static_cast<int32_t>(cp);
    if (wide_space(cp))
        return {point, bytes, 1, kind::wide_space, 0, false};
    if (invisible(cp))
        return {point, bytes, 1, kind::invisible, 0, false};
    if (const uint32_t a = look_alike(cp); a != 0 && is_symbol(a))
        return {point, bytes, 1, kind::symbol, static_cast<char>(a), true};
    return {point, bytes, 1, kind::other, 0, false};
}

bool blank_kind(kind k) { return k == kind::space || k == kind::wide_space || k == kind::invisible; }

// One line, or the two of a wrapped code; base counts the ASCII white space
// cut from the start of the second at the join (one byte and one character
// each).
struct segment {
    std::string_view s;
    int line;
    size_t base;
};

// A place in the segments: before the character at byte `byte` of segment
// `seg`, the character-th of it (from 0).
struct place {
    uint32_t seg = 0, byte = 0, character = 0;
    friend bool operator==(const place &, const place &) = default;
};

bool before(const place &a, const place &b) { return a.seg != b.seg ? a.seg < b.seg : a.byte < b.byte; }

class cursor {
public:
    cursor(const segment *segs, size_t count, place at = {}) : segs_(segs), count_(count), at_(at) { settle(); }

    bool done() const { return at_.seg == count_; }
    const place &here() const { return at_; }
    // The character at the cursor; the cursor moves past it.
    [[gnu::always_inline]] line_char next()
    {
        const line_char c = char_at(segs_[at_.seg].s, at_.byte);
        at_.byte += c.bytes;
        at_.character += c.characters;
        settle();
        return c;
    }

private:
    // The end of a segment is the start of the next.
    void settle()
    {
        while (at_.seg < count_ && at_.byte == segs_[at_.seg].s.size())
            at_ = {at_.seg + 1, 0, 0};
    }
    const segment *segs_;
    size_t count_;
    place at_;
};

// A run of symbols, from its first to after its last, with invisible
// characters inside it.
struct run {
    place start, end;
    uint32_t symbols = 0;
};

// The symbols of a run into out (room for max), as many as fit; returns
// how many there are.
size_t run_symbols(const segment *segs, size_t count, const run &r, char *out, size_t max)
{
    size_t n = 0;
    for (cursor c(segs, count, r.start); !c.done() && before(c.here(), r.end);) {
        const line_char ch = c.next();
        if (ch.what == kind::symbol && n < max)
            out[n] = ch.symbol;
        n += ch.what == kind::symbol ? 1 : 0;
    }
    return n;
}

bool droppable(char c) { return c == ':' || c == '=' || c == '.'; }

// The place of a symbol of a run: the index-th from its start.
place symbol_place(const segment *segs, size_t count, const place &start, size_t index)
{
    cursor c(segs, count, start);
    for (size_t seen = 0; !c.done();) {
        const place at = c.here();
        if (c.next().what == kind::symbol && seen++ == index)
            return at;
    }
    return c.here();
}

// A code found in the line: its run, the symbols left off its ends, and
// where the code itself lies.
struct found_code {
    place start, end;
};

// A line's place as the interface gives it: line 1 or 2, and from 1.
struct line_place {
    int line, character, byte;
};
line_place public_place(const segment *segs, const place &p)
{
    const segment &s = segs[p.seg];
    return {s.line, static_cast<int>(s.base + p.character + 1), static_cast<int>(s.base + p.byte + 1)};
}

// Collects the changes and what the note says of them.
class change_list {
public:
    change_list(const segment *segs, const line_buffers &b) : segs_(segs), b_(b) { }

    // A change of kind k at at: its first character ch, and how many
    // characters and bytes it spans (those of ch when 0).
    void add(change_kind k, const place &at, const line_char &ch, uint32_t characters = 0, uint32_t bytes = 0)
    {
        const line_place p = public_place(segs_, at);
        const line_change c{static_cast<int>(k),
                            p.line,
                            p.character,
                            p.byte,
                            static_cast<int>(characters > 0 ? characters : ch.characters),
                            static_cast<int>(bytes > 0 ? bytes : ch.bytes),
                            ch.code_point,
                            k == change_kind::mapped ? static_cast<unsigned char>(ch.symbol) : 0};
        if (count_ < kChangesKept)
            b_.put_change(b_.context, count_, c);
        ++count_;
        switch (k) {
        case change_kind::removed:
            if (removed_++ == 0)
                first_removed_ = c;
            break;
        case change_kind::mapped:
            if (mapped_++ == 0)
                first_mapped_ = c;
            break;
        case change_kind::cut: break;
        case change_kind::joined: joined_ = true; break;
        }
    }
    size_t count() const { return count_; }

    // "the code was taken from characters 14 to 115 of the line, without
    // U+00A0 at character 13, with U+2013 at character 20 read as '-'"
    void write_note(const line_place &from, const line_place &to, bool cut, char *out) const
    {
        sentence_writer s(out);
        if (count_ == 0)
            return;
        s << "the code was ";
        const char *sep = "";
        if (cut || joined_) {
            s << "taken from ";
            if (from.line == to.line)
                s << "characters " << static_cast<size_t>(from.character) << " to " << static_cast<size_t>(to.character)
                  << " of the line";
            else
                s << "character " << static_cast<size_t>(from.character) << " of line 1 to character "
                  << static_cast<size_t>(to.character) << " of line 2";
            sep = ", ";
        } else {
            s << "read";
            sep = " ";
        }
        if (removed_ > 0) {
            s << sep << "without ";
            if (removed_ > 1)
                s << removed_ << " invisible characters and spaces (the first ";
            put_change_char(s, first_removed_);
            put_at(s, first_removed_);
            if (removed_ > 1)
                s << ")";
            sep = ", ";
        }
        if (mapped_ > 0) {
            s << sep << "with ";
            if (mapped_ > 1) {
                s << mapped_ << " look-alikes read as symbols (the first, ";
                put_change_char(s, first_mapped_);
                put_at(s, first_mapped_);
                s << ", as ";
                put_char(s, static_cast<unsigned char>(first_mapped_.symbol));
                s << ")";
            } else {
                put_change_char(s, first_mapped_);
                put_at(s, first_mapped_);
                s << " read as ";
                put_char(s, static_cast<unsigned char>(first_mapped_.symbol));
            }
        }
    }

private:
    static void put_at(sentence_writer &s, const line_change &c)
    {
        s << " at character " << static_cast<size_t>(c.character);
        if (c.line == 2)
            s << " of line 2";
    }
    const segment *segs_;
    const line_buffers &b_;
    size_t count_ = 0, removed_ = 0, mapped_ = 0;
    line_change first_removed_{}, first_mapped_{};
    bool joined_ = false;

public:
    // A character of a change as the note names it: U+00A0, '\/', a byte
    // that is no UTF-8.
    static void put_change_char(sentence_writer &s, const line_change &c)
    {
        if (c.characters == 2) {
            s << "'\\/'";
        } else if (c.code_point < 0) {
            s << "a byte that is no UTF-8";
        } else if (c.code_point < 0x80) {
            put_char(s, static_cast<unsigned char>(c.code_point));
        } else {
            char u[kCodePointText];
            const size_t n = put_code_point(static_cast<uint32_t>(c.code_point), u);
            s << std::string_view(u, n);
        }
    }
};

// The changes of a region around the code: the text left out (one cut from
// its first to its last character other than ASCII white space), or, when
// it is all white space and invisible characters, each one that is not
// ASCII removed.
VALDRIN_WHOLE_ARGUMENTS void region_changes(const segment *segs, size_t count, const place &from, const place &to,
                                            change_list &changes)
{
    bool any = false, text = false;
    place first, last_end;
    line_char first_char{};
    for (cursor c(segs, count, from); !c.done() && before(c.here(), to);) {
        const place at = c.here();
        const line_char ch = c.next();
        if (ch.what == kind::space)
            continue;
        if (!blank_kind(ch.what))
            text = true;
        if (!any) {
            first = at;
            first_char = ch;
        }
        any = true;
        last_end = c.here();
    }
    if (!any)
        return;
    if (text) {
        // From the first to after the last, within one line: a region
        // lies before or after the code, in the line it starts or ends in.
        size_t n = 0, bytes = 0;
        for (cursor c(segs, count, first); !c.done() && before(c.here(), last_end);) {
            const line_char ch = c.next();
            n += ch.characters;
            bytes += ch.bytes;
        }
        changes.add(change_kind::cut, first, first_char, static_cast<uint32_t>(n), static_cast<uint32_t>(bytes));
        return;
    }
    for (cursor c(segs, count, from); !c.done() && before(c.here(), to);) {
        const place at = c.here();
        const line_char ch = c.next();
        if (ch.what == kind::wide_space || ch.what == kind::invisible)
            changes.add(change_kind::removed, at, ch);
    }
}

// The changes inside the code: invisible characters removed, look-alikes
// mapped, and the join of a wrapped code. Returns the place of the code's
// last symbol.
VALDRIN_WHOLE_ARGUMENTS place inner_changes(const segment *segs, size_t count, const place &from, const place &to,
                                            change_list &changes)
{
    uint32_t seg = from.seg, seg_end = from.character;
    place last = from;
    for (cursor c(segs, count, from); !c.done() && before(c.here(), to);) {
        const place at = c.here();
        if (at.seg != seg) {
            // Where the first line ended: its line feed.
            const segment &s = segs[seg];
            const line_char line_feed{'\n', 1, 1, kind::space, 0, false};
            changes.add(change_kind::joined, {seg, static_cast<uint32_t>(s.s.size()), seg_end}, line_feed);
            seg = at.seg;
        }
        const line_char ch = c.next();
        seg_end = at.character + ch.characters;
        if (ch.what == kind::symbol)
            last = {at.seg, at.byte, at.character + ch.characters - 1};
        if (ch.what == kind::invisible)
            changes.add(change_kind::removed, at, ch);
        else if (ch.mapped)
            changes.add(change_kind::mapped, at, ch);
    }
    return last;
}

// The reading of a line or a pair, step by step.
class reader {
public:
    reader(const segment *segs, size_t count, unsigned flags, const line_buffers &b)
        : segs_(segs), count_(count), flags_(flags), b_(b)
    { }

    line_scan read();

private:
    // What a run gives as a code: how many readings of it (as it is, or
    // without a ':', '=' or '.' at an end) decode to a text that can be a
    // device ID (any text with any_text), and the last of them.
    struct verdict_of_run {
        uint32_t readings = 0;
        found_code found;
        uint8_t lead = 0, trail = 0;
    };
    [[gnu::noinline]] void scan();
    verdict_of_run try_run(const run &r, bool any_text);
    void accept(const run &r, const verdict_of_run &v);
    // Whether a writer made the n symbols at sym and their text can be a
    // device ID (any text when any_text); the text into text.
    // The text's length (-1: the header alone was read) and the header.
    struct decoded {
        ptrdiff_t text_size;
        cipher_params params;
    };
    bool decodes(std::string_view sym, bool any_text, char *text, decoded *d) const;
    // The code of n symbols at sym, its text (in the note's room) and
    // header, as the code found.
    [[gnu::noinline]] void keep(const char *sym, size_t n, const decoded &d);
    // Out of line, so that their frames are not on the stack beneath the
    // search's.
    [[gnu::noinline]] void take(const found_code &f);
    [[gnu::noinline]] void diagnose();
    void place_of_fault();

    const segment *segs_;
    size_t count_;
    unsigned flags_;
    const line_buffers &b_;
    line_scan out_;
    bool content_ = false;
    place first_, last_end_; // the first character that is not blank, and after the last
    bool search_ = true;
    bool kept_ = false;
    place kept_start_;
    uint8_t kept_lead_ = 0, kept_trail_ = 0;
    run longest_;
    uint32_t found_ = 0;
    found_code first_found_;
    run first_run_;
    uint8_t first_lead_ = 0, first_trail_ = 0;
    place second_found_;
};

bool reader::decodes(std::string_view sym, bool any_text, char *text, decoded *d) const
{
    if (!written_length(sym.size()))
        return false;
    const ptrdiff_t t = check_code(sym, text, &d->params);
    if (t >= 0) {
        d->text_size = t;
        return any_text || suspect_position({text, static_cast<size_t>(t)}) == 0;
    }
    // A code whose header is sound is read as its header, when asked.
    if (any_text && (flags_ & kReadHeader) != 0 && check_code(sym, nullptr, &d->params) == 0) {
        d->text_size = -1;
        return true;
    }
    return false;
}

reader::verdict_of_run reader::try_run(const run &r, bool any_text)
{
    verdict_of_run v{};
    if (r.symbols < kHeaderDigits || r.symbols > kMaxCode + 2)
        return v;
    // The subject and the note are written once the line is read: until
    // then, scratch for the run's symbols and its text.
    char *sym = b_.subject;
    static_assert(kMaxCodeInput + 2 >= kMaxCode + 3 && kSentenceSize > kMaxText);
    run_symbols(segs_, count_, r, sym, kMaxCode + 3);
    for (uint8_t lead = 0; lead < 2; ++lead) {
        if (lead == 1 && !droppable(sym[0]))
            continue;
        for (uint8_t trail = 0; trail < 2; ++trail) {
            if (trail == 1 && !droppable(sym[r.symbols - 1]))
                continue;
            decoded d;
            if (!decodes({sym + lead, r.symbols - lead - trail}, any_text && lead + trail == 0, b_.note, &d))
                continue;
            found_code f{r.start, r.end};
            if (lead == 1)
                f.start = symbol_place(segs_, count_, r.start, 1);
            if (trail == 1)
                f.end = symbol_place(segs_, count_, r.start, r.symbols - 1);
            // A wrapped code spans the join.
            if (count_ == 2 && !(f.start.seg == 0 && before(place{1, 0, 0}, f.end)))
                continue;
            ++v.readings;
            v.found = f;
            v.lead = lead;
            v.trail = trail;
            // The first reading found is kept at once: it is nearly always
            // the one taken, and the line need not be read again for it.
            if (!kept_) {
                kept_ = true;
                kept_start_ = r.start;
                kept_lead_ = lead;
                kept_trail_ = trail;
                keep(sym + lead, r.symbols - lead - trail, d);
            }
        }
    }
    return v;
}

void reader::keep(const char *sym, size_t n, const decoded &d)
{
    out_.text_size = static_cast<int32_t>(d.text_size);
    out_.params = d.params;
    std::memcpy(b_.code, sym, n);
    b_.code[n] = '\0';
    out_.code_size = out_.code_kept = static_cast<uint32_t>(n);
    if (d.text_size >= 0)
        std::memcpy(b_.text, b_.note, static_cast<size_t>(d.text_size) + 1);
}

void reader::accept(const run &r, const verdict_of_run &v)
{
    found_ += v.readings;
    if (found_ == v.readings && v.readings > 0) {
        first_found_ = v.found;
        first_run_ = r;
        first_lead_ = v.lead;
        first_trail_ = v.trail;
    } else if (v.readings > 0 && found_ - v.readings < 2) {
        second_found_ = v.found.start;
    }
}

void reader::scan()
{
    // The runs, each judged when the one after it is known: its neighbours
    // across one character tell a code among other text from a code split
    // by a foreign character. A run whose text decodes is rather the start
    // or the end of one code with a run beside it, one character between
    // them (a symbol mistyped, or a character typed into the code: a code
    // cut at a triplet decodes to the start of its text), when that run does
    // not decode and the two, with that character or without it, have the
    // length of a code. Of the run before the one judged, its length and
    // whether it decodes are kept; of a run judged, the length of its code
    // counts, alone and with the ':', '=' or '.' left off its end toward
    // the neighbour.
    struct neighbour {
        uint32_t symbols = 0;
        bool decodes = false;
    };
    neighbour prev;
    run cur;
    verdict_of_run cur_v{};
    uint32_t cur_gap = 0;
    bool have_cur = false;
    run open;
    bool in_run = false;
    uint32_t gap = 0, open_gap = 0;
    size_t runs = 0;
    const auto split_at = [](uint32_t a, const neighbour &b) {
        return written_length(a + 1 + b.symbols) || written_length(a + b.symbols);
    };
    // kept_toward: the symbols left off the code's end toward b, which lie
    // between the two.
    const auto split = [&](const run &r, const verdict_of_run &v, const neighbour &b, uint32_t between,
                           uint32_t kept_toward) {
        const uint32_t code = r.symbols - v.lead - v.trail;
        return between == 1 && !b.decodes && b.symbols > 0 && (split_at(code, b) || split_at(code + kept_toward, b));
    };
    const auto close = [&](const run &r) __attribute__((always_inline))
    {
        ++runs;
        if (r.symbols > longest_.symbols)
            longest_ = r;
        const verdict_of_run v = search_ ? try_run(r, false) : verdict_of_run{};
        const neighbour next{r.symbols, v.readings > 0};
        if (have_cur && cur_v.readings > 0 && !split(cur, cur_v, prev, cur_gap, cur_v.lead) &&
            !split(cur, cur_v, next, open_gap, cur_v.trail))
            accept(cur, cur_v);
        prev = {cur.symbols, have_cur && cur_v.readings > 0};
        cur = r;
        cur_v = v;
        cur_gap = open_gap;
        have_cur = true;
    };
    for (cursor c(segs_, count_); !c.done();) {
        const place at = c.here();
        const line_char ch = c.next();
        if (!blank_kind(ch.what)) {
            if (!content_)
                first_ = at;
            content_ = true;
            last_end_ = c.here();
        }
        // A line with control characters or bytes that are no UTF-8 is no
        // prose: no code is searched for in it.
        if (ch.what == kind::other && (ch.code_point < 0x20 || ch.code_point == 0x7F))
            search_ = false;
        if (ch.what == kind::symbol) {
            if (!in_run) {
                open = {at, at, 0};
                open_gap = gap;
                in_run = true;
            }
            ++open.symbols;
            open.end = c.here();
        } else if (ch.what != kind::invisible) {
            if (in_run) {
                in_run = false;
                gap = 0;
                close(open);
            }
            ++gap;
        }
    }
    if (in_run)
        close(open);
    if (have_cur && cur_v.readings > 0 && search_ && !split(cur, cur_v, prev, cur_gap, cur_v.lead))
        accept(cur, cur_v);
    if (!search_) {
        found_ = 0;
    }
    // A line that is one run of symbols is read as a bare code always was:
    // whatever its text, and as it is, a symbol at its end included. A run
    // among other text, or one of two lines joined, is taken only for a
    // text that can be a device ID.
    if (runs == 1 && count_ == 1 && longest_.start == first_ && longest_.end == last_end_) {
        found_ = 0;
        const verdict_of_run v = try_run(longest_, true);
        if (v.readings > 0 && v.lead + v.trail == 0)
            accept(longest_, v);
    }
    if (found_ == 1 && kept_ && kept_start_ == first_run_.start && kept_lead_ == first_lead_ &&
        kept_trail_ == first_trail_)
        return;
    if (found_ == 1) {
        // The code found, read once more into its buffers.
        char *sym = b_.subject;
        run_symbols(segs_, count_, first_run_, sym, kMaxCode + 3);
        const size_t n = first_run_.symbols - first_lead_ - first_trail_;
        decoded d{-1, {}};
        decodes({sym + first_lead_, n}, true, b_.note, &d);
        keep(sym + first_lead_, n, d);
    }
}

void reader::take(const found_code &f)
{
    out_.outcome = line_outcome::found;
    out_.header_sound = true;
    change_list changes(segs_, b_);
    const place line_start{};
    const place line_end{static_cast<uint32_t>(count_), 0, 0};
    region_changes(segs_, count_, line_start, f.start, changes);
    const place last = inner_changes(segs_, count_, f.start, f.end, changes);
    region_changes(segs_, count_, f.end, line_end, changes);
    out_.changes = static_cast<uint32_t>(changes.count());
    const line_place from = public_place(segs_, f.start);
    out_.line = from.line;
    out_.character = from.character;
    out_.byte = from.byte;
    const line_place to = public_place(segs_, last);
    const bool cut = f.start != first_ || f.end != last_end_;
    changes.write_note(from, to, cut, b_.note);
    // The suggestions for a suspect text are made for the code as read.
    out_.subject_size = out_.code_size;
}

void reader::diagnose()
{
    // The cleaned line: invisible characters removed, look-alikes mapped,
    // the rest as it is; the first character that is no symbol is the fault
    // a person sees first.
    size_t n = 0, kept = 0, foreign = 0;
    bool have_fault = false;
    place fault_at;
    line_char fault_char{};
    size_t fault_index = 0;
    for (cursor c(segs_, count_, first_); !c.done() && before(c.here(), last_end_);) {
        const place at = c.here();
        const line_char ch = c.next();
        if (ch.what == kind::invisible)
            continue;
        if (ch.what == kind::symbol) {
            if (kept < kMaxCodeInput)
                b_.code[kept++] = ch.symbol;
            if (n <= kMaxCodeInput)
                b_.subject[n] = ch.symbol;
        } else {
            ++foreign;
            if (!have_fault) {
                have_fault = true;
                fault_at = at;
                fault_char = ch;
                fault_index = n;
            }
            if (kMaxCodeInput - kept >= ch.bytes) {
                std::memcpy(b_.code + kept, segs_[at.seg].s.data() + at.byte, ch.bytes);
                kept += ch.bytes;
            }
            // One stand-in byte for the foreign character, which the
            // suggestions replace by each symbol.
            if (n <= kMaxCodeInput)
                b_.subject[n] = '\x01';
        }
        ++n;
    }
    b_.code[kept] = '\0';
    out_.code_size = static_cast<uint32_t>(n);
    out_.code_kept = static_cast<uint32_t>(kept);
    if (foreign <= 1 && n <= kMaxCodeInput) {
        out_.subject_size = static_cast<uint32_t>(n);
    } else if (longest_.symbols > 0 && longest_.symbols <= kMaxCodeInput) {
        out_.subject_size = static_cast<uint32_t>(run_symbols(segs_, count_, longest_, b_.subject, kMaxCodeInput + 1));
    }
    if (out_.subject_size <= kMaxCodeInput)
        b_.subject[out_.subject_size] = '\0';
    sentence_writer s(b_.sentence);
    if (have_fault) {
        const line_place p = public_place(segs_, fault_at);
        out_.line = p.line;
        out_.character = p.character;
        out_.byte = p.byte;
        code_field field = code_field::body;
        for (const header_field &f : kFields)
            if (fault_index < f.start + f.digits) {
                field = f.field;
                break;
            }
        out_.fault = {code_error::symbol, field, fault_index, 1};
        if (fault_char.code_point < 0x80) {
            put_char(s, static_cast<unsigned char>(segs_[fault_at.seg].s[fault_at.byte]));
        } else {
            const line_change c{0, 0, 0, 0, 1, fault_char.bytes, fault_char.code_point, 0};
            change_list::put_change_char(s, c);
        }
        // Where the line is the code as it stands up to the fault, the
        // place in the line is the symbol's position, as valdrin_explain
        // words it.
        const bool as_code = p.line == 1 && static_cast<size_t>(p.character) == fault_index + 1 &&
                             p.byte == p.character && fault_char.bytes == 1;
        if (as_code) {
            s << " is not a code symbol (position " << fault_index + 1;
        } else {
            s << " is not a code symbol (character " << static_cast<size_t>(p.character);
            if (fault_char.bytes == 1)
                s << ", byte " << static_cast<size_t>(p.byte);
            else
                s << ", bytes " << static_cast<size_t>(p.byte) << " to "
                  << static_cast<size_t>(p.byte) + fault_char.bytes - 1;
            s << " of the line";
        }
        if (field == code_field::body)
            s << ", in text byte " << (fault_index - kHeaderDigits) / 3 + 1 << ")";
        else
            s << ", in the header's "
              << (field == code_field::key          ? "key"
                  : field == code_field::multiplier ? "multiplier"
                                                    : "addend")
              << " field)";
        return;
    }
    // Symbols alone: the code's own diagnosis. One too long to keep is
    // judged by its length alone, which reads none of its symbols: the
    // line's bytes stand in for them.
    const std::string_view code = n <= kMaxCodeInput ? std::string_view(b_.code, n)
                                                     : std::string_view(segs_[0].s.data(), n);
    explain_code(code, &out_.fault, b_.sentence);
    cipher_params p;
    if (n <= kMaxCodeInput && check_code(code, nullptr, &p) == 0) {
        out_.header_sound = true;
        out_.params = p;
    }
    place_of_fault();
}

// Where in the line the code's fault lies: its first symbol, or the code's
// start for a fault of the whole code.
void reader::place_of_fault()
{
    const code_fault &f = out_.fault;
    const place at = f.field == code_field::none ? first_ : symbol_place(segs_, count_, first_, f.position);
    const line_place p = public_place(segs_, at);
    out_.line = p.line;
    out_.character = p.character;
    out_.byte = p.byte;
}

line_scan reader::read()
{
    scan();
    if (!content_) {
        out_.outcome = count_ == 1 ? line_outcome::blank : line_outcome::none;
        return out_;
    }
    if (found_ == 1) {
        take(first_found_);
        return out_;
    }
    if (count_ == 2) // a pair that makes no code is read as its lines
        return out_;
    if (found_ > 1) {
        out_.outcome = line_outcome::ambiguous;
        b_.code[0] = '\0';
        const line_place a = public_place(segs_, first_found_.start), b = public_place(segs_, second_found_);
        out_.line = a.line;
        out_.character = a.character;
        out_.byte = a.byte;
        sentence_writer(b_.sentence)
            << "the line holds more than one code that decodes to a device ID (from characters "
            << static_cast<size_t>(a.character) << " and " << static_cast<size_t>(b.character)
            << "); give each on a line of its own";
        return out_;
    }
    out_.outcome = line_outcome::none;
    diagnose();
    return out_;
}

// The reading beyond a bare code, out of line, so that the bare code's
// frame is small.
[[gnu::noinline]] line_scan read_segments(const segment *segs, size_t count, unsigned flags, const line_buffers &b)
{
    return reader(segs, count, flags, b).read();
}

// A line without its line feed and the ASCII white space a join drops.
std::string_view trim_end(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r')))
        s.remove_suffix(1);
    return s;
}

} // namespace

size_t likely_each(const cipher_params &p, const utc_reading &now, void (*take)(void *, size_t, const utc_reading &),
                   void *context)
{
    utc_reading found[kMaxAliases];
    const size_t n = likely_readings_cached(p, now, found);
    for (size_t i = 0; i < n && i < kMaxAliases; ++i)
        take(context, i, found[i]);
    return n;
}

size_t put_code_point(uint32_t cp, char *out)
{
    static const char kHex[] = "0123456789ABCDEF";
    size_t n = 0;
    out[n++] = 'U';
    out[n++] = '+';
    for (int shift = cp > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
        out[n++] = kHex[(cp >> shift) & 15];
    return n;
}

int read_status_of(code_error e)
{
    switch (e) {
    case code_error::none: return static_cast<int>(read_status::ok);
    case code_error::length: return static_cast<int>(read_status::code_length);
    case code_error::symbol: return static_cast<int>(read_status::symbol);
    case code_error::header: return static_cast<int>(read_status::header);
    case code_error::body: return static_cast<int>(read_status::body);
    }
    return static_cast<int>(read_status::code_length);
}

line_scan scan_line(const line_pair &lines, unsigned flags, const line_buffers &b)
{
    const std::string_view first = lines.first, second = lines.second;
    b.code[0] = b.text[0] = b.sentence[0] = b.note[0] = '\0';
    if (first.size() > kLineMax || second.size() > kLineMax) {
        line_scan s;
        s.outcome = line_outcome::too_long;
        line_length_sentence(first.size() > kLineMax ? first.size() : second.size(), b.sentence);
        return s;
    }
    if (second.empty()) {
        // A bare code, maybe with ASCII white space around it, needs no
        // search: the reader checks every symbol.
        size_t lead = 0;
        while (lead < first.size() && char_at(first, lead).what == kind::space)
            ++lead;
        const std::string_view code = trim_end({first.data() + lead, first.size() - lead});
        cipher_params p;
        const ptrdiff_t t = written_length(code.size()) ? check_code(code, b.text, &p) : -1;
        if (t >= 0) {
            line_scan s;
            s.outcome = line_outcome::found;
            s.code_size = s.code_kept = s.subject_size = static_cast<uint32_t>(code.size());
            s.text_size = static_cast<int32_t>(t);
            s.params = p;
            s.header_sound = true;
            s.line = 1;
            s.character = s.byte = static_cast<int>(lead) + 1;
            std::memcpy(b.code, code.data(), code.size());
            b.code[code.size()] = '\0';
            return s;
        }
        const segment one{first, 1, 0};
        return read_segments(&one, 1, flags, b);
    }
    // The ASCII white space at the join is no part of the code.
    std::string_view tail = second;
    size_t base = 0;
    while (!tail.empty() && char_at(tail, 0).what == kind::space) {
        tail.remove_prefix(1);
        ++base;
    }
    const segment two[2] = {{trim_end(first), 1, 0}, {tail, 2, base}};
    return read_segments(two, 2, flags, b);
}

line_span next_line(std::string_view text)
{
    const size_t look = text.size() < kLineMax + 1 ? text.size() : kLineMax + 1;
    const void *lf = std::memchr(text.data(), '\n', look);
    if (lf == nullptr)
        return {false, look, look};
    size_t n = static_cast<size_t>(static_cast<const char *>(lf) - text.data());
    const size_t taken = n + 1;
    if (n > 0 && text[n - 1] == '\r')
        --n;
    return {true, n, taken};
}

bool blank_line(std::string_view line)
{
    for (size_t i = 0; i < line.size();) {
        const line_char c = char_at(line, i);
        if (!blank_kind(c.what))
            return false;
        i += c.bytes;
    }
    return true;
}

bool could_continue(std::string_view line)
{
    kind last = kind::space;
    for (size_t i = 0; i < line.size();) {
        const line_char c = char_at(line, i);
        if (!blank_kind(c.what))
            last = c.what;
        i += c.bytes;
    }
    return last == kind::symbol;
}

size_t line_length_sentence(size_t size, char *out)
{
    sentence_writer s(out);
    s << "the line has ";
    if (size > kLineMax + 1)
        s << size;
    else
        s << "more than " << kLineMax;
    s << " bytes; a line that holds a code has at most " << kLineMax;
    return s.size();
}

size_t strict_sentence(const char *note, char *out)
{
    sentence_writer s(out);
    s << "the line is not a code alone: " << note;
    return s.size();
}

} // namespace valdrin
