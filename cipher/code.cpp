#include "code.h"

#include <array>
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
static_assert(kFields[0].width == 3 && kFields[1].width == 5 && kFields[2].width == 5);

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

// Reading a code string a writer made goes straight from symbols to cipher
// bytes: a group of three symbols is looked up as hundreds, tens and ones and
// summed. The tables carry kForeign for a character outside the alphabet; a
// sum holds at most 999 below kForeign, so one range test over the sums also
// finds a foreign symbol.
constexpr uint32_t kForeign = 1u << 16;

struct symbol_tables {
    uint32_t hundreds[256], tens[256], ones[256];
};

constexpr symbol_tables make_symbol_tables()
{
    symbol_tables t{};
    for (int c = 0; c < 256; ++c)
        t.hundreds[c] = t.tens[c] = t.ones[c] = kForeign;
    for (uint32_t d = 0; d < 10; ++d) {
        const auto c = static_cast<unsigned char>(kAlphabet[d]);
        t.hundreds[c] = 100 * d;
        t.tens[c] = 10 * d;
        t.ones[c] = d;
    }
    return t;
}
constexpr symbol_tables kSymbols = make_symbol_tables();

// The three symbols of each cipher byte, and a fourth byte of slack so that
// a byte's symbols are stored with one 4-byte copy.
constexpr std::array<char, 256 * 4> make_symbol_triplets()
{
    std::array<char, 256 * 4> t{};
    for (size_t v = 0; v < 256; ++v) {
        t[4 * v] = kAlphabet[v / 100];
        t[4 * v + 1] = kAlphabet[v / 10 % 10];
        t[4 * v + 2] = kAlphabet[v % 10];
    }
    return t;
}
constexpr auto kSymbolTriplets = make_symbol_triplets();

// An optimization barrier: the compiler forgets how v was computed.
inline void keep_apart(uint32_t &v)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#else
    (void)v;
#endif
}

// stream_encrypt of in, written straight as the symbols of its cipher bytes;
// a cipher byte of 0 is dropped while the running key still advances over
// it. out holds 3 * in.size() + 1 bytes; the byte after the last symbol is
// overwritten. Returns the number of symbols.
size_t encipher_to_symbols(std::string_view in, cipher_params p, char *out)
{
    const auto mul = static_cast<uint32_t>(p.multiplier);
    const auto add = static_cast<uint32_t>(p.addend);
    uint32_t r = static_cast<uint16_t>(p.key); // below 2^16, so r >> 8 is the keystream byte
    size_t j = 0;
    for (const char ch : in) {
        // R * m + a does not wait for the cipher byte; only c * m does, which
        // shortens the chain of dependent steps from byte to byte. Compilers
        // fold the two products back into (R + c) * m unless kept apart.
        uint32_t next = r * mul + add;
        keep_apart(next);
        const uint32_t c = static_cast<uint8_t>(ch) ^ (r >> 8);
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = (next + c * mul) & 0xffff;
    }
    return j;
}

// A header field written straight as symbols: value's Width decimal digits
// enciphered under the master parameters. value lies in 0 to 10^Width - 1.
// out as for encipher_to_symbols. Returns the number of symbols.
template <size_t Width> [[gnu::always_inline]] inline size_t header_symbols(uint32_t value, char *out)
{
    uint8_t text[Width];
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        text[Width - 1 - i] = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    }
    const auto mul = static_cast<uint32_t>(kMaster.multiplier);
    const auto add = static_cast<uint32_t>(kMaster.addend);
    uint32_t r = static_cast<uint16_t>(kMaster.key);
    size_t j = 0;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const auto c = static_cast<uint8_t>(text[i] ^ (r >> 8));
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = ((r + c) * mul + add) & 0xffff;
    }
    return j;
}

// The general reading, step by step through the codec routines; it settles
// every code that read_written leaves, and how each is rejected.

// One header field's code parameter. Checked, it also insists on what a
// writer makes: triplets 001..255, a text of exactly the field's width of
// digits, a value in the field's range.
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
    if (nb < 0) { // more groups than a code of kMaxCodeInput symbols can hold
        text[0] = '\0';
        return 0;
    }
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, kMaxText + 1, code);
    if (checked && nt != nb)
        return static_cast<ptrdiff_t>(code_error::body);
    return nt;
}

// code holds 39 to kMaxCodeInput symbols.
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

// One header field's value from its cipher bytes, under the master
// parameters; bad is set unless every deciphered character is a digit.
// Inlined and unrolled, the three fields' chains of dependent steps overlap.
template <size_t Width> [[gnu::always_inline]] inline int32_t header_value(const uint8_t *bytes, bool *bad)
{
    const auto mul = static_cast<uint32_t>(kMaster.multiplier);
    const auto add = static_cast<uint32_t>(kMaster.addend);
    auto r = static_cast<uint16_t>(kMaster.key);
    uint32_t value = 0; // unsigned: a garbled field must not overflow
    bool off = false;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const uint8_t c = bytes[i];
        const uint32_t digit = static_cast<uint8_t>(c ^ (r >> 8)) - uint32_t{'0'};
        off |= digit >= 10;
        value = value * 10 + digit;
        r = static_cast<uint16_t>((uint32_t{r} + c) * mul + add);
    }
    *bad |= off;
    return off ? 0 : static_cast<int32_t>(value);
}

// What a writer makes, read in one pass: every group a triplet 001..255,
// every header text its width of decimal digits with its value in range, no
// zero text byte. Returns the text length, writing text (n + 1 bytes) and
// *header, or -1 for any other code, whose reading decode then settles; text
// may then hold anything. For a code that passes, decode gives the same.
// code holds 39 + 3n symbols, n at most kMaxText.
ptrdiff_t read_written(std::string_view code, char *text, cipher_params *header)
{
    const auto *s = reinterpret_cast<const unsigned char *>(code.data());
    auto group = [&s](size_t g) {
        const unsigned char *t = s + 3 * g;
        return kSymbols.hundreds[t[0]] + kSymbols.tens[t[1]] + kSymbols.ones[t[2]];
    };
    // A foreign symbol makes a sum of kForeign or more, so one range test
    // also catches it.
    bool bad = false;
    uint8_t bytes[kHeaderDigits / 3];
#pragma GCC unroll 13
    for (size_t g = 0; g < kHeaderDigits / 3; ++g) {
        const uint32_t sum = group(g);
        bad |= sum - 1 >= 255;
        bytes[g] = static_cast<uint8_t>(sum);
    }
    // Each header field starts afresh from the master key; the three running
    // keys are independent, so their chains overlap.
    const int32_t values[3] = {header_value<3>(bytes, &bad), header_value<5>(bytes + 3, &bad),
                               header_value<5>(bytes + 8, &bad)};
    for (int f = 0; f < 3; ++f)
        bad |= values[f] < kFields[f].min || values[f] > kFields[f].max;
    if (bad)
        return -1;

    const cipher_params params{values[0], values[1], values[2]};
    const size_t n = (code.size() - kHeaderDigits) / 3;
    // Two steps of the running key at a time: with c0 and c1 the cipher
    // bytes, R2 = R0 * m^2 + c0 * m^2 + c1 * m + (a * m + a), whose chain of
    // dependent operations is half as long as stepping twice; R1 for the
    // second keystream byte comes off that chain.
    const auto m = static_cast<uint32_t>(params.multiplier);
    const auto a = static_cast<uint32_t>(params.addend);
    const uint32_t m2 = m * m;
    const uint32_t am = a * m + a;
    uint32_t r = static_cast<uint16_t>(params.key);
    s += kHeaderDigits;
    // sum | (sum - 1) stays below 256 exactly for sums 1 to 255, so OR-ing
    // it over the groups checks them all; a zero text byte is looked for
    // once the text is complete.
    uint32_t sums = 0;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const uint32_t sum0 = group(i);
        const uint32_t sum1 = group(i + 1);
        sums |= sum0 | (sum0 - 1) | sum1 | (sum1 - 1);
        const uint32_t c0 = sum0 & 0xff;
        const uint32_t c1 = sum1 & 0xff;
        const uint32_t r1 = (r + c0) * m + a;
        const auto p0 = static_cast<uint8_t>(c0 ^ (r >> 8));
        const auto p1 = static_cast<uint8_t>(c1 ^ ((r1 >> 8) & 0xff));
        text[i] = static_cast<char>(p0);
        text[i + 1] = static_cast<char>(p1);
        r = (r * m2 + c0 * m2 + c1 * m + am) & 0xffff;
    }
    if (i < n) {
        const uint32_t sum = group(i);
        sums |= sum | (sum - 1);
        text[i] = static_cast<char>((sum & 0xff) ^ (r >> 8));
    }
    text[n] = '\0';
    if (sums > 255 || std::memchr(text, 0, n) != nullptr)
        return -1;
    *header = params;
    return static_cast<ptrdiff_t>(n);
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
    if ((code.size() - kHeaderDigits) % 3 == 0 && code.size() <= kMaxCode) {
        cipher_params header;
        const ptrdiff_t n = read_written(code, text, &header);
        if (n >= 0)
            return static_cast<size_t>(n);
    }
    return static_cast<size_t>(decode(code, text, nullptr, false));
}

ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCode ||
        (code.size() - kHeaderDigits) % 3 != 0)
        return static_cast<ptrdiff_t>(code_error::length);
    if (text != nullptr) {
        cipher_params params;
        const ptrdiff_t n = read_written(code, text, &params);
        if (n >= 0) {
            if (header != nullptr)
                *header = params;
            return n;
        }
    }
    for (char c : code)
        if (symbol_digit(static_cast<unsigned char>(c)) < 0)
            return static_cast<ptrdiff_t>(code_error::symbol);
    return decode(code, text, header, true);
}

ptrdiff_t build_code(std::string_view text, cipher_params code, char *out, size_t out_size)
{
    if (text.size() > kMaxText)
        return -1;
    // One byte of slack for the 4-byte stores of encipher_to_symbols.
    char symbols[kMaxCode + 2];
    size_t len = 0;
    const int32_t values[3] = {code.key, code.multiplier, code.addend};
    // Every reading gives values of exactly their widths; the others go
    // through pad_decimal, which keeps their full text.
    const bool fit = values[0] >= 0 && values[0] <= 999 && values[1] >= 0 && values[1] <= 99999 &&
                     values[2] >= 0 && values[2] <= 99999;
    if (fit) {
        len += header_symbols<3>(static_cast<uint32_t>(values[0]), symbols);
        len += header_symbols<5>(static_cast<uint32_t>(values[1]), symbols + len);
        len += header_symbols<5>(static_cast<uint32_t>(values[2]), symbols + len);
    }
    for (int i = 0; i < 3 && !fit; ++i) {
        char header[12];
        const ptrdiff_t nh = pad_decimal(values[i], kFields[i].width, header, sizeof header);
        // A header text wider than its field cannot be carried.
        if (nh != static_cast<ptrdiff_t>(kFields[i].width))
            return -1;
        len += encipher_to_symbols({header, static_cast<size_t>(nh)}, kMaster, symbols + len);
    }
    len += encipher_to_symbols(text, code, symbols + len);
    if (out_size <= len)
        return -1;
    symbols[len] = '\0';
    std::memcpy(out, symbols, len + 1);
    return static_cast<ptrdiff_t>(len);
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
