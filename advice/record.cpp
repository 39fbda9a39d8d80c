// SPDX-License-Identifier: MIT
#include "record.h"

#include <charconv>
#include <cstring>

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

void take_reading(void *context, size_t i, const utc_reading &r)
{
    auto &w = *static_cast<json_writer *>(context);
    w.raw(i == 0 ? "\"" : ",\"").time(r).raw("\"");
}

} // namespace

char *json_writer::room(size_t n)
{
    if (overflow_ || capacity_ - size_ < n) {
        overflow_ = true;
        return nullptr;
    }
    char *p = out_ + size_;
    size_ += n;
    return p;
}

json_writer &json_writer::raw(std::string_view s)
{
    if (char *p = room(s.size()))
        std::memcpy(p, s.data(), s.size());
    return *this;
}

json_writer &json_writer::number(long long v)
{
    char digits[kNumber];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    return raw({digits, static_cast<size_t>(r.ptr - digits)});
}

json_writer &json_writer::string(std::string_view bytes)
{
    raw("\"");
    size_t i = 0;
    while (i < bytes.size()) {
        // The bytes that stand for themselves, at once.
        size_t j = i;
        while (j < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[j]);
            if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
                break;
            ++j;
        }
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
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 15];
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

void write_all_readings(json_writer &w, const cipher_params &p)
{
    w.raw(",\"readings\":[");
    each_reading(p, SIZE_MAX, take_reading, &w);
    w.raw("]");
}

} // namespace valdrin
