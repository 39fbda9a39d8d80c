// SPDX-License-Identifier: MIT
// The JSON record of a line's verdict: the one object every front end
// writes for a line, described by docs/record.md and
// docs/record.schema.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "code.h"
#include "paste.h"
#include "reading.h"

namespace valdrin {

// Room for the longest record without the readings of an inspection.
inline constexpr size_t kRecordSize = 32768;
// Room each reading of an inspection takes: "30827-12-31T23:59:59.999Z",
inline constexpr size_t kRecordReadingSize = 30;

inline constexpr unsigned kRecordReadings = 1;

// JSON into a buffer of a fixed capacity; what does not fit is not written,
// and the writer says so.
class json_writer {
public:
    json_writer(char *out, size_t capacity) : out_(out), capacity_(capacity) { }

    json_writer &raw(std::string_view s)
    {
        // Inline, so that each literal of a record is a copy of known size.
        if (char *p = room(s.size()))
            std::memcpy(p, s.data(), s.size());
        return *this;
    }
    json_writer &number(long long v);
    // A JSON string of bytes: printable ASCII as it is, the escapes JSON
    // has, other bytes below 0x80 as \u00XX, and bytes from 0x80 on as the
    // characters U+0080 to U+00FF, so that every byte value comes back.
    json_writer &string(std::string_view bytes);
    json_writer &hex(std::string_view bytes);
    json_writer &time(const utc_reading &t);
    bool overflow() const { return overflow_; }
    size_t size() const { return size_; }

    // The room of n more bytes, or null (and overflow) when it is not there.
    char *room(size_t n)
    {
        if (overflow_ || capacity_ - size_ < n) {
            overflow_ = true;
            return nullptr;
        }
        char *p = out_ + size_;
        size_ += n;
        return p;
    }

private:
    char *out_;
    size_t capacity_, size_ = 0;
    bool overflow_ = false;
};

// The JSON names of a field, an edit, a change.
const char *field_json_name(int field);
const char *edit_json_name(int edit);
const char *change_json_name(int kind);

// The most readings a likely member shows: the likely one and its aliases.
inline constexpr size_t kLikelyShown = 12;

// ,"likely":{"reading":...,"alternatives":[...]} for the likely reading
// r[0] and its aliases r[1..n).
void write_likely(json_writer &w, const utc_reading *r, size_t n);
// The same, each reading formatted anew: what write_likely must equal.
void write_likely_plain(json_writer &w, const utc_reading *r, size_t n);

// The length of the run of bytes at the start of s that a JSON string
// holds as they are (printable ASCII but '"' and '\\'): sixteen bytes a
// step where SSE2 is there, else the plain loop, which both must equal.
size_t json_plain_run(std::string_view s);
size_t json_plain_run_bytewise(std::string_view s);

// The members of a change, as an object.
void write_change(json_writer &w, const line_change &c);
// "readings":[...], every reading of the header, earliest first.
void write_all_readings(json_writer &w, const cipher_params &p);

template <class Time> utc_reading reading_from(const Time &t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// The record of v: {"name":number,"ok":...} and its line feed, into out.
// Returns its length, 0 for a blank line (no record), or -1 when it does not
// fit in out_size.
// The member that names an item ("line", "argument"; none when empty) and
// its number.
struct record_item {
    std::string_view name;
    size_t number;
};

template <class Verdict>
ptrdiff_t write_record(const Verdict &v, const record_item &item, unsigned flags, char *out, size_t out_size)
{
    const std::string_view name = item.name;
    const size_t number = item.number;
    if (v.blank != 0) {
        if (out_size > 0)
            out[0] = '\0';
        return 0;
    }
    // A byte of out is kept for the terminating zero.
    json_writer w(out, out_size > 0 ? out_size - 1 : 0);
    w.raw("{");
    if (!name.empty())
        w.raw("\"").raw(name).raw("\":").number(static_cast<long long>(number)).raw(",");
    const bool inspect = (flags & kRecordReadings) != 0;
    const bool code_fault = v.status <= static_cast<int>(read_status::code_length) &&
                            v.status >= static_cast<int>(read_status::body);
    if (v.ok != 0) {
        w.raw("\"ok\":true");
        if (inspect) {
            const cipher_params p{v.params.key, v.params.multiplier, v.params.addend};
            w.raw(",\"key\":").number(p.key).raw(",\"multiplier\":").number(p.multiplier);
            w.raw(",\"addend\":").number(p.addend).raw(",\"text_length\":");
            w.number(static_cast<long long>((static_cast<size_t>(v.code_length) - kHeaderDigits) / 3));
            write_all_readings(w, p);
        } else {
            const std::string_view text(v.text, static_cast<size_t>(v.text_length));
            w.raw(",\"text\":").string(text).raw(",\"text_hex\":\"").hex(text).raw("\"");
        }
        if (v.likely > 0) {
            utc_reading r[kLikelyShown];
            const size_t n = static_cast<size_t>(v.likely) < kLikelyShown ? static_cast<size_t>(v.likely)
                                                                          : kLikelyShown;
            for (size_t i = 0; i < n; ++i)
                r[i] = reading_from(v.readings[i]);
            write_likely(w, r, n);
        } else if (v.likely == 0) {
            w.raw(",\"likely\":null");
        }
    } else {
        w.raw("\"ok\":false,\"status\":");
        if (v.status != 0)
            w.number(v.status);
        else
            w.raw("null");
        w.raw(",\"error\":").string(v.sentence);
        if (const char *field = field_json_name(v.field)) {
            w.raw(",\"field\":\"").raw(field).raw("\",\"position\":").number(v.position);
            w.raw(",\"length\":").number(v.length);
        }
    }
    if (v.suspect > 0) {
        w.raw(",\"suspect\":{\"position\":").number(v.suspect).raw(",\"byte\":").number(v.suspect_byte).raw("}");
        if (v.ok != 0)
            w.raw(",\"warning\":").string(v.sentence);
    }
    if (code_fault || v.suspect > 0) {
        w.raw(",\"suggestions\":[");
        const int kept = v.suggestions < static_cast<int>(kVerdictSuggestions) ? v.suggestions
                                                                               : static_cast<int>(kVerdictSuggestions);
        for (int i = 0; i < kept; ++i) {
            const auto &g = v.suggestion[i];
            const std::string_view text(g.text);
            w.raw(i == 0 ? "{\"code\":\"" : ",{\"code\":\"").raw(g.code).raw("\",\"text\":").string(text);
            w.raw(",\"text_hex\":\"").hex(text).raw("\",\"edit\":\"").raw(edit_json_name(g.edit));
            w.raw("\",\"position\":").number(g.position).raw("}");
        }
        w.raw("]");
    }
    // Beside the members above: where the line was read, and what was
    // changed to read it.
    if (v.lines == 2 && !name.empty())
        w.raw(",\"lines\":[")
            .number(static_cast<long long>(number))
            .raw(",")
            .number(static_cast<long long>(number) + 1)
            .raw("]");
    // Where the code, or its fault, lies in the line, when that is not
    // where it lies in the code.
    const int in_code = v.position > 0 ? v.position : 1;
    if (v.line_character > 0 &&
        (v.changes > 0 || (code_fault && (v.line_character != in_code || v.line_byte != in_code))))
        w.raw(",\"line_character\":").number(v.line_character).raw(",\"line_byte\":").number(v.line_byte);
    if (v.changes > 0) {
        w.raw(",\"code\":\"").raw(v.code).raw("\",\"note\":").string(v.note).raw(",\"changes\":[");
        const int kept = v.changes < static_cast<int>(kChangesKept) ? v.changes : static_cast<int>(kChangesKept);
        for (int i = 0; i < kept; ++i) {
            const auto &c = v.change[i];
            w.raw(i == 0 ? "" : ",");
            write_change(w, {c.kind, c.line, c.character, c.byte, c.characters, c.bytes, c.code_point, c.symbol});
        }
        w.raw("]");
        if (v.changes > kept)
            w.raw(",\"change_count\":").number(v.changes);
    }
    w.raw("}\n");
    if (w.overflow()) {
        if (out_size > 0)
            out[0] = '\0';
        return -1;
    }
    out[w.size()] = '\0';
    return static_cast<ptrdiff_t>(w.size());
}

} // namespace valdrin
