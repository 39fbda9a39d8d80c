// SPDX-License-Identifier: MIT
#include "record.h"

#include <bit>
#include <charconv>
#include <cstring>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

#include "memo.h"
#include "time_text.h"

namespace valdrin {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The longest record: the members of a rejected or a suspect line with
// every string at its longest (each byte of a text escaped as \u00XX, each
// character of a sentence as \"), sixteen suggestions, twelve readings and
// eight changes, and room to spare.
constexpr size_t kNumber = 21;
constexpr size_t kTextString = 2 + 6 * kMaxText, kTextHex = 2 + 2 * kMaxText;
constexpr size_t kSentenceString = 2 + 2 * kSentenceSize;
constexpr size_t kSuggestion = 64 + kMaxCode + kTextString + kTextHex + kNumber;
constexpr size_t kChange = 160 + 7 * kNumber;
constexpr size_t kRecordMax = 512 + 16 + 8 * kNumber + kTextString + kTextHex + 12 * (kTimeTextWritten + 4) +
                              3 * kSentenceString + kMaxCodeInput + kVerdictSuggestions * kSuggestion +
                              kChangesKept * kChange;
static_assert(kRecordMax <= kRecordSize, "every record fits in kRecordSize");

// The two hexadecimal digits of every byte.
struct hex_pairs {
    char of[256][2];
};
constexpr hex_pairs make_hex_pairs()
{
    hex_pairs t{};
    for (int c = 0; c < 256; ++c) {
        t.of[c][0] = kHex[c >> 4];
        t.of[c][1] = kHex[c & 15];
    }
    return t;
}
constexpr hex_pairs kHexPairs = make_hex_pairs();

// The longest likely member: the reading and eleven aliases, each of the
// longest time text.
constexpr size_t kLikelyMember = 64 + kLikelyShown * (kTimeTextWritten + 4);

// A likely member written before: its readings and its text.
struct likely_text {
    std::atomic<bool> busy;
    size_t readings, size;
    utc_reading r[kLikelyShown];
    char text[kLikelyMember];
};

// Eight members, placed by the likely reading and shared by the threads as
// the likely readings are (memo.h): the lines of a batch mostly share a few
// headers, so each member is formatted once rather than on every line,
// which took four time texts of about 290 instructions each a record
// (callgrind).
constexpr size_t kLikelyTexts = 8;
likely_text g_likely_texts[kLikelyTexts];

size_t likely_text_slot(const utc_reading &r)
{
    const uint32_t h = (static_cast<uint32_t>(r.millisecond) * 0x9E3779B1u) ^
                       (static_cast<uint32_t>(r.second + 60 * r.minute) * 0x85EBCA77u) ^
                       (static_cast<uint32_t>(r.hour + 24 * r.day) * 0xC2B2AE3Du);
    return (h ^ (h >> 15)) % kLikelyTexts;
}

void take_reading(void *context, size_t i, const utc_reading &r)
{
    auto &w = *static_cast<json_writer *>(context);
    w.raw(i == 0 ? "\"" : ",\"").time(r).raw("\"");
}

} // namespace

json_writer &json_writer::number(long long v)
{
    char digits[kNumber];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    return raw({digits, static_cast<size_t>(r.ptr - digits)});
}

size_t json_plain_run_bytewise(std::string_view s)
{
    size_t j = 0;
    while (j < s.size()) {
        const auto c = static_cast<unsigned char>(s[j]);
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
            break;
        ++j;
    }
    return j;
}

size_t json_plain_run(std::string_view s)
{
    size_t j = 0;
#ifdef __SSE2__
    // Sixteen bytes a step: as signed bytes, printable ASCII is above 0x1F
    // and below 0x7F (0x80 and above are below 0). Every text of a record
    // goes through here, and a device ID's first run is mostly its
    // enumerator, the rest runs between its backslashes: this takes the
    // strings of the tool's JSON batch from 544 to about 210 instructions a
    // line (callgrind).
    for (; j + 16 <= s.size(); j += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.data() + j));
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x1f)),
                                                _mm_cmplt_epi8(x, _mm_set1_epi8(0x7f)));
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')),
                                             _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
        const auto stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable))) ^ 0xFFFFu;
        if (stop != 0)
            return j + static_cast<size_t>(std::countr_zero(stop));
    }
#endif
    return j + json_plain_run_bytewise({s.data() + j, s.size() - j});
}

json_writer &json_writer::string(std::string_view bytes)
{
    raw("\"");
    size_t i = 0;
    while (i < bytes.size()) {
        // The bytes that stand for themselves, at once.
        const size_t j = i + json_plain_run({bytes.data() + i, bytes.size() - i});
        raw({bytes.data() + i, j - i});
        if (j == bytes.size())
            break;
        const auto c = static_cast<unsigned char>(bytes[j]);
        switch (c) {
        case '"': raw("\\\""); break;
        case '\\': raw("\\\\"); break;
        case '\n': raw("\\n"); break;
        case '\r': raw("\\r"); break;
        case '\t': raw("\\t"); break;
        default:
            if (c < 0x80) {
                const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                raw({u, sizeof u});
            } else {
                const char u[] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
                raw({u, sizeof u});
            }
        }
        i = j + 1;
    }
    return raw("\"");
}

json_writer &json_writer::hex(std::string_view bytes)
{
    char *p = room(2 * bytes.size());
    if (p == nullptr)
        return *this;
    // Both digits of a byte in one lookup and one copy: 10 instructions a
    // byte became 5 (callgrind).
    for (const char b : bytes) {
        std::memcpy(p, kHexPairs.of[static_cast<unsigned char>(b)], 2);
        p += 2;
    }
    return *this;
}

json_writer &json_writer::time(const utc_reading &t)
{
    char text[kTimeTextWritten + 1];
    const size_t n = write_time_text(t, text, sizeof text);
    return raw({text, n});
}

const char *field_json_name(int field)
{
    switch (static_cast<code_field>(field)) {
    case code_field::key: return "key";
    case code_field::multiplier: return "multiplier";
    case code_field::addend: return "addend";
    case code_field::body: return "body";
    case code_field::none: break;
    }
    return nullptr;
}

const char *edit_json_name(int edit)
{
    switch (static_cast<edit_kind>(edit)) {
    case edit_kind::replace: return "replace";
    case edit_kind::swap: return "swap";
    case edit_kind::drop: return "drop";
    case edit_kind::add: return "add";
    }
    return "?";
}

const char *change_json_name(int kind)
{
    switch (static_cast<change_kind>(kind)) {
    case change_kind::removed: return "removed";
    case change_kind::mapped: return "mapped";
    case change_kind::cut: return "cut";
    case change_kind::joined: return "joined";
    }
    return "?";
}

void write_change(json_writer &w, const line_change &c)
{
    w.raw("{\"kind\":\"").raw(change_json_name(c.kind)).raw("\",\"line\":").number(c.line);
    w.raw(",\"character\":").number(c.character).raw(",\"byte\":").number(c.byte);
    w.raw(",\"characters\":").number(c.characters).raw(",\"bytes\":").number(c.bytes);
    w.raw(",\"code_point\":");
    if (c.code_point < 0) {
        w.raw("null");
    } else {
        char u[kCodePointText];
        const size_t n = put_code_point(static_cast<uint32_t>(c.code_point), u);
        w.raw("\"").raw({u, n}).raw("\"");
    }
    if (c.kind == static_cast<int>(change_kind::mapped)) {
        const char s[] = {'"', static_cast<char>(c.symbol), '"'};
        w.raw(",\"symbol\":").raw({s, sizeof s});
    }
    w.raw("}");
}

void write_likely_plain(json_writer &w, const utc_reading *r, size_t n)
{
    w.raw(",\"likely\":{\"reading\":\"").time(r[0]).raw("\",\"alternatives\":[");
    for (size_t i = 1; i < n; ++i)
        w.raw(i == 1 ? "\"" : ",\"").time(r[i]).raw("\"");
    w.raw("]}");
}

void write_likely(json_writer &w, const utc_reading *r, size_t n)
{
    if (n == 0 || n > kLikelyShown)
        return write_likely_plain(w, r, n);
    likely_text &e = g_likely_texts[likely_text_slot(r[0])];
    const memo_slot slot(e.busy);
    if (!slot.held())
        return write_likely_plain(w, r, n);
    bool same = e.readings == n;
    for (size_t i = 0; same && i < n; ++i)
        same = e.r[i] == r[i];
    if (!same) {
        json_writer member(e.text, sizeof e.text);
        write_likely_plain(member, r, n);
        if (member.overflow()) { // no reading's text is that long
            e.readings = 0;
            return write_likely_plain(w, r, n);
        }
        e.readings = n;
        e.size = member.size();
        for (size_t i = 0; i < n; ++i)
            e.r[i] = r[i];
    }
    w.raw({e.text, e.size});
}

void write_all_readings(json_writer &w, const cipher_params &p)
{
    w.raw(",\"readings\":[");
    each_reading(p, SIZE_MAX, take_reading, &w);
    w.raw("]");
}

} // namespace valdrin
