// SPDX-License-Identifier: MIT
#include "explain.h"

#include <cstring>

#include "device_id.h"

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

} // namespace valdrin
