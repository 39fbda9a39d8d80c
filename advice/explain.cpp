// SPDX-License-Identifier: MIT
#include "explain.h"

#include <cstring>

#include "device_id.h"
#include "time_text.h"

namespace valdrin {
namespace {

// A sentence built in place; what does not fit is cut, which the tests rule
// out by measuring the longest.
class sentence {
public:
    explicit sentence(char *out) : out_(out) { out_[0] = '\0'; }

    sentence &operator<<(std::string_view s)
    {
        const size_t n = s.size() < kSentenceSize - 1 - size_ ? s.size() : kSentenceSize - 1 - size_;
        std::memcpy(out_ + size_, s.data(), n);
        size_ += n;
        out_[size_] = '\0';
        return *this;
    }
    sentence &operator<<(const char *s) { return *this << std::string_view(s); }
    sentence &operator<<(size_t v)
    {
        char digits[20];
        size_t n = 0;
        do {
            digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        return *this << std::string_view(digits + sizeof digits - n, n);
    }
    size_t size() const { return size_; }

private:
    char *out_;
    size_t size_ = 0;
};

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
void put_span(sentence &s, size_t position, size_t length)
{
    if (length == 1)
        s << "symbol " << position + 1;
    else
        s << "symbols " << position + 1 << " to " << position + length;
}

// The text byte whose triplet holds the symbol at position, from 1.
size_t text_byte(size_t position) { return (position - kHeaderDigits) / 3 + 1; }

// A character as a sentence names it: '#', a space, a comma, byte 0xC3.
void put_char(sentence &s, unsigned char c)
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

void explain_length(sentence &s, size_t n, const code_fault &f)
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

size_t explain_code(std::string_view code, code_fault *fault, char *out)
{
    sentence s(out);
    char text[kMaxText + 1];
    const ptrdiff_t n = diagnose_code(code, text, nullptr, fault);
    const code_fault &f = *fault;
    switch (f.error) {
    case code_error::none: {
        const size_t at = suspect_position({text, static_cast<size_t>(n)});
        static_assert(kMaxText <= kDeviceIdMax, "a text is never too long to be a device ID");
        if (at == 0)
            break;
        const size_t first = kHeaderDigits + 3 * (at - 1);
        s << "the code decodes, but byte " << at << " of its text (";
        put_span(s, first, 3);
        s << ") is ";
        put_char(s, static_cast<unsigned char>(text[at - 1]));
        s << ", which no device ID holds: a symbol there or before it is probably mistyped";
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
    sentence s(out);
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
    sentence s(out);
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
