// SPDX-License-Identifier: MIT
#include "explain.h"

#include <cstring>

#include "device_id.h"

namespace valdrin {
namespace {

const char *field_words(code_field f)
{
    // The body has no words here: explain_code names a text byte for it instead.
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

} // namespace valdrin
