// SPDX-License-Identifier: MIT
#include "explain.h"

#include <cstring>

#include "device_id.h"
#include "time_text.h"

namespace valdrin {
namespace {

const char *field_words(code_field f)
{
    switch (f) {
    case code_field::key: return "key";
    case code_field::multiplier: return "multiplier";
    case code_field::addend: return "addend";
    default: return "";
    }
}

// "symbol 17" or "symbols 43 to 45", counting from 1.
void put_span(sentence_writer &s, size_t position, size_t length)
{
    if (length == 1)
        s << "symbol " << position + 1;
    else
        s << "symbols " << position + 1 << " to " << position + length;
}

// The text byte whose triplet holds the symbol at position, from 1.
size_t text_byte(size_t position) { return (position - kHeaderDigits) / 3 + 1; }

void explain_length(sentence_writer &s, size_t n, const code_fault &f)
{
    if (n == 0) {
        s << "the code is empty";
    } else if (n < kHeaderDigits) {
        s << "the code has " << n << (n == 1 ? " symbol" : " symbols") << ", too few: its header alone has "
          << kHeaderDigits;
    } else if (n > kMaxCode) {
        s << "the code has " << n << " symbols, too many: the longest, for a text of " << kMaxText << " bytes, has "
          << kMaxCode;
    } else {
        s << "the code has " << n << " symbols: the header's " << kHeaderDigits
          << " and three for each text byte leave ";
        put_span(s, f.position, f.length);
        s << (f.length == 1 ? " over, so a symbol is probably doubled or added"
                            : " over, so a symbol is probably missing");
    }
}

} // namespace

// A character as a sentence names it: '#', a space, a comma, byte 0xC3.
void put_char(sentence_writer &s, unsigned char c)
{
    static const char kHex[] = "0123456789ABCDEF";
    if (c == ' ') {
        s << "a space";
    } else if (c == ',') {
        s << "a comma";
    } else if (c == '\'') {
        s << "\"'\"";
    } else if (c > 0x20 && c < 0x7f) {
        const char quoted[] = {'\'', static_cast<char>(c), '\''};
        s << std::string_view(quoted, 3);
    } else {
        const char hex[] = {kHex[c >> 4], kHex[c & 15]};
        s << "byte 0x" << std::string_view(hex, 2);
    }
}

size_t explain_code(std::string_view code, code_fault *fault, char *out)
{
    sentence_writer s(out);
    char text[kMaxText + 1];
    const ptrdiff_t n = diagnose_code(code, text, nullptr, fault);
    const code_fault &f = *fault;
    switch (f.error) {
    case code_error::none: {
        const std::string_view t(text, static_cast<size_t>(n));
        const suspect_fault why = suspect_detail(t);
        static_assert(kMaxText <= kDeviceIdMax, "a text is never too long to be a device ID");
        if (why.kind == suspect_kind::none)
            break;
        const size_t at = why.position;
        const auto c = static_cast<unsigned char>(text[at - 1]);
        if (why.kind == suspect_kind::cut_short) {
            s << "the code decodes, but its text ends inside ";
            switch (why.cut) {
            case cut_part::field:
                if (why.field.empty())
                    s << "a field";
                else
                    s << "its " << why.field << "_ field, which holds " << why.digits << " hexadecimal digits";
                break;
            case cut_part::instance: s << "its instance number, which has " << why.digits << " digits"; break;
            case cut_part::guid: s << "a GUID"; break;
            default: s << "a device ID, after the separator " << (c == '&' ? "'&'" : "'\\\\'"); break;
            }
            s << ": the code is probably cut short";
            break;
        }
        const size_t first = kHeaderDigits + 3 * (at - 1);
        s << "the code decodes, but byte " << at << " of its text (";
        put_span(s, first, 3);
        s << ") is ";
        put_char(s, c);
        if (why.kind == suspect_kind::field)
            s << ", which its " << why.field << "_ field of " << why.digits << " hexadecimal digits cannot hold there";
        else if (why.kind == suspect_kind::guid)
            s << ", which a GUID cannot hold there";
        else if (why.kind == suspect_kind::unpaired)
            s << ", a brace without its pair";
        else if (!why.field.empty())
            s << ", which no " << why.field << " device ID holds there";
        else
            s << ", which no device ID holds";
        s << ": a symbol there or before it is probably mistyped";
        break;
    }
    case code_error::length: explain_length(s, code.size(), f); break;
    case code_error::symbol:
        put_char(s, static_cast<unsigned char>(code[f.position]));
        s << " is not a code symbol (position " << f.position + 1;
        if (f.field == code_field::body)
            s << ", in text byte " << text_byte(f.position) << ")";
        else
            s << ", in the header's " << field_words(f.field) << " field)";
        break;
    case code_error::header:
        if (f.length == 3) {
            put_span(s, f.position, f.length);
            s << ", in the header's " << field_words(f.field)
              << " field, are not a group a writer makes: one of them is probably mistyped";
        } else {
            s << "the header's " << field_words(f.field) << " field (";
            put_span(s, f.position, f.length);
            s << ") holds a value no writer makes: a symbol in it is probably mistyped";
        }
        break;
    case code_error::body:
        s << "text byte " << text_byte(f.position) << " (";
        put_span(s, f.position, f.length);
        s << ") is not one a writer makes: a symbol there or before it is probably mistyped";
        break;
    }
    return s.size();
}

size_t explain_code_length(size_t n, code_fault *fault, char *out)
{
    sentence_writer s(out);
    *fault = {};
    if (length_fault(n, fault))
        explain_length(s, n, *fault);
    return s.size();
}

size_t explain_time_text(std::string_view text, char *out)
{
    static constexpr const char *kForm =
        "the form YYYY-MM-DDTHH:MM:SS, then optionally '.' and 1 to 3 fractional "
        "digits, then Z or an offset +HH:MM or -HH:MM";
    static constexpr const char *kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    sentence_writer s(out);
    utc_reading utc{};
    const time_text_result r = read_time_text(text, &utc);
    const civil_time &t = r.civil;
    switch (r.fault) {
    case time_text_fault::none: break;
    case time_text_fault::form:
        if (text.empty())
            s << "the text is empty; a time has " << kForm;
        else if (r.position > text.size())
            s << "the text ends after character " << text.size() << ", short of " << kForm;
        else {
            s << "character " << r.position << ", ";
            put_char(s, static_cast<unsigned char>(text[r.position - 1]));
            s << ", does not fit " << kForm;
        }
        break;
    case time_text_fault::calendar:
        switch (r.field) {
        case civil_field::month: s << "there is no month " << size_t{t.month}; break;
        case civil_field::day:
            s << kMonths[t.month - 1] << " " << static_cast<size_t>(t.year) << " has no day " << size_t{t.day};
            break;
        case civil_field::hour: s << "there is no hour " << size_t{t.hour}; break;
        case civil_field::minute: s << "there is no minute " << size_t{t.minute}; break;
        default: s << "there is no second " << size_t{t.second}; break;
        }
        s << " (character " << r.position << ")";
        break;
    case time_text_fault::outside: {
        char named[kTimeTextWritten + 1];
        if (write_time_text(utc, named, sizeof named) > 0)
            s << "it names " << std::string_view(named) << " in UTC, ";
        else
            s << "it names a time ";
        char first[kTimeTextWritten + 1], last[kTimeTextWritten + 1];
        write_time_text(kFirstReading, first, sizeof first);
        write_time_text(kLastReading, last, sizeof last);
        s << "outside the readings, " << std::string_view(first) << " to " << std::string_view(last);
        break;
    }
    }
    return s.size();
}

} // namespace valdrin
