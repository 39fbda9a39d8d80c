#include "code.h"

#include <array>
#include <cstring>

#include "codec.h"

namespace valdrin {
namespace {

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
    const key_step step(p);
    uint32_t r = first_key(p);
    size_t j = 0;
    for (const char ch : in) {
        // The step's first half does not wait for the cipher byte, which
        // shortens the chain of dependent operations from byte to byte.
        // Compilers fold the halves back into one product unless kept apart.
        uint32_t ahead = step.ahead(r);
        keep_apart(ahead);
        const uint32_t c = static_cast<uint8_t>(ch) ^ keystream_byte(r);
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = step.finish(ahead, c);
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
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    size_t j = 0;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const auto c = static_cast<uint8_t>(text[i] ^ keystream_byte(r));
        std::memcpy(out + j, &kSymbolTriplets[4 * c], 4);
        j += c != 0 ? 3 : 0;
        r = step(r, c);
    }
    return j;
}

// The general reading, step by step through the codec routines, which
// validates nothing.

// One header field's code parameter.
int32_t read_field(const char *digits, const header_field &f)
{
    char bytes[6];
    char text[6];
    const ptrdiff_t nb = triplets_to_bytes({digits + f.start, f.digits}, bytes, sizeof bytes);
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, sizeof text, kMaster);
    return read_decimal({text, static_cast<size_t>(nt)});
}

// One header field's value from its cipher bytes, under the master
// parameters; bad is set unless every deciphered character is a digit.
// Inlined and unrolled, the three fields' chains of dependent steps overlap.
template <size_t Width> [[gnu::always_inline]] inline int32_t header_value(const uint8_t *bytes, bool *bad)
{
    constexpr key_step step(kMaster);
    uint32_t r = first_key(kMaster);
    uint32_t value = 0; // unsigned: a garbled field must not overflow
    bool off = false;
#pragma GCC unroll 5
    for (size_t i = 0; i < Width; ++i) {
        const uint8_t c = bytes[i];
        const uint32_t digit = static_cast<uint8_t>(c ^ keystream_byte(r)) - uint32_t{'0'};
        off |= digit >= 10;
        value = value * 10 + digit;
        r = step(r, c);
    }
    *bad |= off;
    return off ? 0 : static_cast<int32_t>(value);
}

} // namespace

// What a writer makes, read in one pass: every group a triplet 001..255,
// every header text its width of decimal digits with its value in range, no
// zero text byte. text may hold anything after a -1.
ptrdiff_t read_written(std::string_view code, char *text, cipher_params *header)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCode || (code.size() - kHeaderDigits) % 3 != 0)
        return -1;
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

size_t read_general(std::string_view code, char *text)
{
    if (code.size() < kHeaderDigits || code.size() > kMaxCodeInput) {
        text[0] = '\0';
        return 0;
    }
    char digits[kMaxCodeInput + 1];
    symbols_to_digits(code, digits, sizeof digits);
    const cipher_params params{read_field(digits, kFields[0]), read_field(digits, kFields[1]),
                               read_field(digits, kFields[2])};
    const std::string_view body(digits + kHeaderDigits, code.size() - kHeaderDigits);
    char bytes[kMaxText + 1];
    const ptrdiff_t nb = triplets_to_bytes(body, bytes, sizeof bytes);
    if (nb < 0) { // more groups than a code of kMaxCodeInput symbols can hold
        text[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(stream_decrypt({bytes, static_cast<size_t>(nb)}, text, kMaxText + 1, params));
}

size_t read_code(std::string_view code, char *text)
{
    cipher_params header;
    const ptrdiff_t n = read_written(code, text, &header);
    return n >= 0 ? static_cast<size_t>(n) : read_general(code, text);
}

ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header)
{
    if (text != nullptr) {
        cipher_params params;
        const ptrdiff_t n = read_written(code, text, &params);
        if (n >= 0) {
            if (header != nullptr)
                *header = params;
            return n;
        }
    }
    code_fault fault;
    return diagnose_code(code, text, header, &fault, text != nullptr);
}

namespace {

// The value of the triplet at digit position i of a symbol string, or -1 when
// one of its symbols is foreign.
int triplet_at(std::string_view code, size_t i)
{
    const int d0 = symbol_digit(static_cast<unsigned char>(code[i]));
    const int d1 = symbol_digit(static_cast<unsigned char>(code[i + 1]));
    const int d2 = symbol_digit(static_cast<unsigned char>(code[i + 2]));
    return d0 < 0 || d1 < 0 || d2 < 0 ? -1 : 100 * d0 + 10 * d1 + d2;
}

bool is_byte_triplet(int v) { return v >= 1 && v <= 255; }

code_field field_at(size_t position)
{
    for (const header_field &f : kFields)
        if (position < f.start + f.digits)
            return f.field;
    return code_field::body;
}

ptrdiff_t fail(code_fault *fault, code_error error, code_field field, size_t position, size_t length)
{
    *fault = {error, field, position, length};
    return static_cast<ptrdiff_t>(error);
}

} // namespace

ptrdiff_t diagnose_code(std::string_view code, char *text, cipher_params *header, code_fault *fault,
                        bool with_body)
{
    *fault = {};
    const size_t n = code.size();
    if (n < kHeaderDigits)
        return fail(fault, code_error::length, code_field::none, 0, 0);
    if (n > kMaxCode)
        return fail(fault, code_error::length, code_field::body, kMaxCode, n - kMaxCode);
    if (const size_t extra = (n - kHeaderDigits) % 3; extra != 0)
        return fail(fault, code_error::length, code_field::body, n - extra, extra);
    for (size_t i = 0; i < n; ++i)
        if (symbol_digit(static_cast<unsigned char>(code[i])) < 0)
            return fail(fault, code_error::symbol, field_at(i), i, 1);

    int32_t values[3];
    for (int k = 0; k < 3; ++k) {
        const header_field &f = kFields[k];
        constexpr key_step step(kMaster);
        uint32_t r = first_key(kMaster);
        int32_t value = 0;
        for (size_t i = f.start; i < f.start + f.digits; i += 3) {
            const int c = triplet_at(code, i);
            const int digit = (c ^ static_cast<int>(keystream_byte(r))) - '0';
            if (!is_byte_triplet(c) || digit < 0 || digit > 9)
                return fail(fault, code_error::header, f.field, i, 3);
            value = value * 10 + digit;
            r = step(r, static_cast<uint32_t>(c));
        }
        if (value < f.min || value > f.max)
            return fail(fault, code_error::header, f.field, f.start, f.digits);
        values[k] = value;
    }
    const cipher_params params{values[0], values[1], values[2]};
    if (header != nullptr)
        *header = params;
    if (!with_body)
        return 0;

    const key_step step(params);
    uint32_t r = first_key(params);
    size_t length = 0;
    for (size_t i = kHeaderDigits; i < n; i += 3) {
        const int c = triplet_at(code, i);
        const auto plain = static_cast<char>(c ^ static_cast<int>(keystream_byte(r)));
        if (!is_byte_triplet(c) || plain == '\0')
            return fail(fault, code_error::body, code_field::body, i, 3);
        if (text != nullptr)
            text[length] = plain;
        ++length;
        r = step(r, static_cast<uint32_t>(c));
    }
    if (text != nullptr)
        text[length] = '\0';
    return static_cast<ptrdiff_t>(length);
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

} // namespace valdrin
