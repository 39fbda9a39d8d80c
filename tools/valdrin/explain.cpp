// SPDX-License-Identifier: MIT
#include "explain.h"

#include "text.h"

namespace valdrin_cli {
namespace {

std::string span(int position, int length)
{
    if (length == 1)
        return cat("symbol ", num(static_cast<unsigned long long>(position)));
    return cat("symbols ", num(static_cast<unsigned long long>(position)), " to ",
               num(static_cast<unsigned long long>(position + length - 1)));
}

const std::string kLengthRule = cat("a code string has ", num(kHeaderSymbols), " + 3n symbols");

} // namespace

const char *field_name(int field)
{
    switch (field) {
    case VALDRIN_FIELD_KEY: return "key";
    case VALDRIN_FIELD_MULTIPLIER: return "multiplier";
    case VALDRIN_FIELD_ADDEND: return "addend";
    case VALDRIN_FIELD_BODY: return "body";
    default: return nullptr;
    }
}

std::string describe_char(unsigned char c)
{
    if (c == ' ')
        return "a space";
    if (c == '\'')
        return "\"'\"";
    if (c > 0x20 && c < 0x7f)
        return std::string("'") + static_cast<char>(c) + "'";
    static const char kHex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + kHex[c >> 4] + kHex[c & 15];
}

valdrin_diagnosis diagnose(std::string_view code)
{
    // Byte 0x01 stands in for a zero: it is no symbol of any alphabet, so
    // the library finds it where the zero is.
    std::string copy(code);
    for (char &c : copy)
        if (c == '\0')
            c = '\x01';
    valdrin_diagnosis d{};
    valdrin_check(copy.c_str(), &d);
    return d;
}

std::string explain_code(std::string_view code, const valdrin_diagnosis &d)
{
    const size_t n = code.size();
    const char *field = field_name(d.field);
    switch (d.status) {
    case VALDRIN_E_CODE_LENGTH:
        if (n == 0)
            return cat(kLengthRule, "; this one is empty");
        if (n > VALDRIN_CODE_MAX)
            return cat(kLengthRule, ", n at most ", num(VALDRIN_TEXT_MAX), "; this one has ", num(n));
        if (d.length > 0)
            return cat(kLengthRule, "; this one has ", num(n), ", so ", span(d.position, d.length),
                       d.length == 1 ? " is" : " are", " left over");
        return cat(kLengthRule, "; this one has ", num(n));
    case VALDRIN_E_SYMBOL:
        if (d.position >= 1 && static_cast<size_t>(d.position) <= n && field != nullptr)
            return cat(describe_char(static_cast<unsigned char>(code[static_cast<size_t>(d.position) - 1])),
                       " is not a code symbol (position ", num(static_cast<unsigned long long>(d.position)),
                       ", in the ", field, ")");
        break;
    case VALDRIN_E_HEADER:
        if (field == nullptr)
            break;
        if (d.length == 3)
            return cat(span(d.position, d.length), " of the header's ", field, " field are not a digit a writer makes");
        return cat("the header's ", field, " field (", span(d.position, d.length), ") holds a value no writer makes");
    case VALDRIN_E_BODY:
        if (d.position > static_cast<int>(kHeaderSymbols))
            return cat("text byte ",
                       num(static_cast<unsigned long long>(d.position - static_cast<int>(kHeaderSymbols) - 1) / 3 + 1),
                       " (", span(d.position, d.length), ") is not one a writer makes");
        break;
    default: break;
    }
    return valdrin_strerror(d.status);
}

} // namespace valdrin_cli
