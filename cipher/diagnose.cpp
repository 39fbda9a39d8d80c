// SPDX-License-Identifier: MIT
// The diagnosis, step by step: the first thing in a code that no writer
// makes; and the checked reading, which needs it only for what the one-pass
// reader rejects.
#include "code.h"
#include "codec.h"
#include "one_pass/one_pass.h"

namespace valdrin {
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

bool length_fault(size_t n, code_fault *fault)
{
    if (n < kHeaderDigits)
        *fault = {code_error::length, code_field::none, 0, 0};
    else if (n > kMaxCode)
        *fault = {code_error::length, code_field::body, kMaxCode, n - kMaxCode};
    else if (const size_t extra = (n - kHeaderDigits) % 3; extra != 0)
        *fault = {code_error::length, code_field::body, n - extra, extra};
    else
        return false;
    return true;
}

ptrdiff_t diagnose_code(std::string_view code, char *text, cipher_params *header, code_fault *fault, bool with_body)
{
    *fault = {};
    const size_t n = code.size();
    if (length_fault(n, fault))
        return static_cast<ptrdiff_t>(code_error::length);
    for (size_t i = 0; i < n; ++i)
        if (symbol_digit(static_cast<unsigned char>(code[i])) < 0)
            return fail(fault, code_error::symbol, field_at(i), i, 1);

    // The header's and the body's loops mirror run_stream<false>, stopping
    // at the first byte no writer makes; held against it by
    // Readers.OnePassAgreesWithGeneral, where they give the general reader's
    // text.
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

ptrdiff_t check_code(std::string_view code, char *text, cipher_params *header)
{
    if (text != nullptr) {
        cipher_params params;
        const ptrdiff_t n = read_one_pass(code, text, &params);
        if (n >= 0) {
            if (header != nullptr)
                *header = params;
            return n;
        }
    }
    // The diagnosis rejects exactly what the one-pass reader rejects: it
    // finds the fault, and text stays as it was. Without text, it reads the
    // header alone.
    code_fault fault;
    return diagnose_code(code, nullptr, header, &fault, text != nullptr);
}

} // namespace valdrin
