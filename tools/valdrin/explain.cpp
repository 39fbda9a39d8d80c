#include "explain.h"

#include <cstring>

#include "text.h"
#include "valdrin.h"

namespace valdrin_cli {
namespace {

constexpr size_t kHeader = 39;

struct field {
    size_t start, size;
    const char *name;
};
constexpr field kFields[3] = {{0, 9, "key"}, {9, 15, "multiplier"}, {24, 15, "addend"}};

std::string span(size_t first, size_t last)
{
    return cat("symbols ", num(first), " to ", num(last));
}

// The header fields that no writer makes: each field is checked in a header
// that is otherwise sound, which works because every field is enciphered on
// its own.
std::string explain_header(std::string_view code)
{
    char sound[VALDRIN_CODE_MAX + 1];
    if (valdrin_encrypt("", sound, sizeof sound) != static_cast<int>(kHeader))
        return "the header (symbols 1 to 39) is not one a writer makes";
    std::string names, spans;
    int bad = 0;
    for (const field &f : kFields) {
        char probe[kHeader + 1];
        std::memcpy(probe, sound, kHeader + 1);
        std::memcpy(probe + f.start, code.data() + f.start, f.size);
        valdrin_params p;
        if (valdrin_inspect(probe, &p) == VALDRIN_OK)
            continue;
        const std::string where = span(f.start + 1, f.start + f.size);
        names += names.empty() ? "" : " and ";
        names += f.name;
        spans += spans.empty() ? where : cat(", ", std::string_view(where).substr(8));
        ++bad;
    }
    if (bad == 0)
        return "the header (symbols 1 to 39) is not one a writer makes";
    if (bad == 1)
        return cat("the header's ", names, " field (", spans, ") is not one a writer makes");
    return cat("the header's ", names, " fields (", spans, ") are not ones a writer makes");
}

// The first text byte that no writer makes. The body deciphers byte by
// byte, so a code cut after k bytes reads as the first k bytes of the whole:
// the shortest cut that is rejected ends at the wrong byte.
std::string explain_body(std::string_view code)
{
    char buf[VALDRIN_CODE_MAX + 1];
    std::memcpy(buf, code.data(), code.size());
    const size_t bytes = (code.size() - kHeader) / 3;
    for (size_t k = 1; k <= bytes; ++k) {
        const size_t end = kHeader + 3 * k;
        const char saved = buf[end];
        buf[end] = '\0';
        char text[VALDRIN_TEXT_MAX + 1];
        const int r = valdrin_decrypt(buf, text, sizeof text);
        buf[end] = saved;
        if (r < 0)
            return cat("text byte ", num(k), " (", span(end - 2, end), ") is not one a writer makes");
    }
    return cat("the body (", span(kHeader + 1, code.size()), ") is not one a writer makes");
}

} // namespace

bool is_code_symbol(unsigned char c)
{
    // Learned once from the library: a header of one character repeated has
    // a valid length, so only a foreign character makes it E_SYMBOL.
    static const auto table = [] {
        struct { bool symbol[256]; } t{};
        for (int i = 1; i < 256; ++i) {
            char probe[kHeader + 1];
            std::memset(probe, i, kHeader);
            probe[kHeader] = '\0';
            valdrin_params p;
            t.symbol[i] = valdrin_inspect(probe, &p) != VALDRIN_E_SYMBOL;
        }
        return t;
    }();
    return table.symbol[c];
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

std::string explain_code(std::string_view code, int status)
{
    const size_t n = code.size();
    switch (status) {
    case VALDRIN_E_CODE_LENGTH:
        if (n == 0)
            return "a code string has 39 + 3n symbols; this one is empty";
        if (n > VALDRIN_CODE_MAX)
            return cat("a code string has 39 + 3n symbols, n at most 73; this one has ", num(n));
        return cat("a code string has 39 + 3n symbols; this one has ", num(n));
    case VALDRIN_E_SYMBOL:
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(code[i]);
            if (!is_code_symbol(c))
                return cat(describe_char(c), " is not a code symbol (position ", num(i + 1), ")");
        }
        break;
    case VALDRIN_E_HEADER:
        if (n >= kHeader)
            return explain_header(code);
        break;
    case VALDRIN_E_BODY:
        if (n > kHeader && n <= VALDRIN_CODE_MAX)
            return explain_body(code);
        break;
    default:
        break;
    }
    return valdrin_strerror(status);
}

} // namespace valdrin_cli
