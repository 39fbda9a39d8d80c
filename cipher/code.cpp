#include "code.h"

#include <cstring>

#include "codec.h"

namespace valdrin {
namespace {

struct header_field {
    size_t start;   // first digit
    size_t digits;  // 3 per cipher byte
    unsigned width; // characters of the header text
    int32_t min, max;
};

constexpr header_field kFields[3] = {
    {0, 9, 3, kKeyMin, kKeyMax},
    {9, 15, 5, kMultiplierMin, kMultiplierMax},
    {24, 15, 5, kAddendMin, kAddendMax},
};
static_assert(kFields[2].start + kFields[2].digits == kHeaderDigits);

bool is_leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(unsigned year, unsigned month)
{
    static constexpr unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

bool is_decimal(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Deciphers one header field. Checked, it also insists on what a writer
// makes: triplets 001..255, a text of exactly the field's width of digits,
// a value in the field's range.
bool read_field(const char *digits, const header_field &f, bool checked, int32_t *value)
{
    const std::string_view field(digits + f.start, f.digits);
    if (checked && !triplets_valid(field))
        return false;
    char bytes[6];
    char text[6];
    const ptrdiff_t nb = triplets_to_bytes(field, bytes, sizeof bytes);
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, sizeof text, kMaster);
    const std::string_view header(text, static_cast<size_t>(nt));
    *value = read_decimal(header);
    return !checked || (header.size() == f.width && is_decimal(header) && *value >= f.min &&
                        *value <= f.max);
}

// Deciphers the body into text (kMaxText + 1 bytes); checked, it rejects a
// triplet no writer makes and a zero text byte, which a writer cannot carry.
ptrdiff_t read_body(std::string_view body, cipher_params code, bool checked, char *text)
{
    if (checked && !triplets_valid(body))
        return static_cast<ptrdiff_t>(code_error::body);
    char bytes[kMaxText + 1];
    const ptrdiff_t nb = triplets_to_bytes(body, bytes, sizeof bytes);
    if (nb < 0) { // more than kMaxText groups: only a checked caller's length check prevents it
        text[0] = '\0';
        return 0;
    }
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, kMaxText + 1, code);
    if (checked && nt != nb)
        return static_cast<ptrdiff_t>(code_error::body);
    return nt;
}

ptrdiff_t decode(std::string_view code, char *text, cipher_params *header, bool checked)
{
    char digits[kMaxCodeInput + 1];
    symbols_to_digits(code, digits, sizeof digits);
    int32_t values[3];
    for (int i = 0; i < 3; ++i)
        if (!read_field(digits, kFields[i], checked, &values[i]))
            return static_cast<ptrdiff_t>(code_error::header);
    const cipher_params params{values[0], values[1], values[2]};
    if (header != nullptr)
        *header = params;
    if (text == nullptr)
        return 0;
    return read_body({digits + kHeaderDigits, code.size() - kHeaderDigits}, params, checked, text);
}

} // namespace

bool calendar_valid(const utc_reading &t)
{
    return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= days_in_month(t.year, t.month) && t.hour <= 23 && t.minute <= 59 &&
           t.second <= 59 && t.millisecond <= 999;
}

cipher_params code_params(const utc_reading &t)
{
    const int32_t key = t.millisecond < 256 ? t.millisecond + 256 : t.millisecond;
    int32_t multiplier = ((t.year - 1900) * 12 + t.month) * 30 + t.day + 11 * key;
    if (multiplier < kMultiplierMin || multiplier > kMultiplierMax)
        multiplier = (multiplier % 65536 + 65536) % 65536;
    const int32_t addend = (t.hour * 23 + t.minute) * 60 + t.second + 11 * key;
    return {key, multiplier, addend};
}

size_t read_code(std::string_view code, char *text)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCodeInput) {
        text[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(decode(code, text, nullptr, false));
}

ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCode ||
        (code.size() - kHeaderDigits) % 3 != 0)
        return static_cast<ptrdiff_t>(code_error::length);
    for (char c : code)
        if (symbol_digit(static_cast<unsigned char>(c)) < 0)
            return static_cast<ptrdiff_t>(code_error::symbol);
    return decode(code, text, header, true);
}

ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size)
{
    if (text.size() > kMaxText)
        return -1;
    char digits[kMaxCode + 1];
    size_t len = 0;
    const int32_t values[3] = {code.key, code.multiplier, code.addend};
    for (int i = 0; i < 3; ++i) {
        char header[12];
        char cipher[12];
        const ptrdiff_t nh = pad_decimal(values[i], kFields[i].width, header, sizeof header);
        // A header text wider than its field cannot be carried.
        if (nh != static_cast<ptrdiff_t>(kFields[i].width))
            return -1;
        const ptrdiff_t nc = stream_encrypt({header, static_cast<size_t>(nh)}, cipher, sizeof cipher, kMaster);
        len += static_cast<size_t>(bytes_to_triplets({cipher, static_cast<size_t>(nc)}, digits + len,
                                                     sizeof digits - len));
    }
    char cipher[kMaxText + 1];
    const ptrdiff_t nc = stream_encrypt(text, cipher, sizeof cipher, code);
    len += static_cast<size_t>(
        bytes_to_triplets({cipher, static_cast<size_t>(nc)}, digits + len, sizeof digits - len));
    if (out_size <= len)
        return -1;
    if (len == 0)
        out[0] = '\0';
    return digits_to_symbols({digits, len}, out, out_size);
}

ptrdiff_t attempt_code(std::string_view text, cipher_params code, char *out)
{
    const ptrdiff_t n = build_code(text, code, out, kMaxCode + 1);
    // A candidate too short for its header has lost bytes: it fails like any other.
    if (n < static_cast<ptrdiff_t>(kHeaderDigits))
        return -1;
    char check[kMaxText + 1];
    const size_t nt = read_code({out, static_cast<size_t>(n)}, check);
    if (nt != text.size() || std::memcmp(check, text.data(), nt) != 0)
        return -1;
    return n;
}

ptrdiff_t encrypt_code(std::string_view text, char *out, clock_fn clock, void *context)
{
    if (text.size() > kMaxText)
        return -1;
    char candidate[kMaxCode + 1];
    cipher_params last{-1, -1, -1};
    for (;;) {
        utc_reading now;
        if (!clock(context, &now))
            return -1;
        const cipher_params params = code_params(now);
        if (params == last)
            continue;
        last = params;
        const ptrdiff_t n = attempt_code(text, params, candidate);
        if (n >= 0) {
            std::memcpy(out, candidate, static_cast<size_t>(n) + 1);
            return n;
        }
    }
}

} // namespace valdrin
