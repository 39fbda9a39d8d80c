// SPDX-License-Identifier: MIT
// The general reader, step by step through the codec routines, which
// validates nothing, and the legacy reading that falls back on it.
#include "code.h"
#include "codec.h"
#include "one_pass/one_pass.h"

namespace valdrin {
namespace {

// One header field's code parameter.
int32_t read_field(const char *digits, const header_field &f)
{
    char bytes[6];
    char text[6];
    const ptrdiff_t nb = triplets_to_bytes({digits + f.start, f.digits}, bytes, sizeof bytes);
    const ptrdiff_t nt = stream_decrypt({bytes, static_cast<size_t>(nb)}, text, sizeof text, kMaster);
    return read_decimal({text, static_cast<size_t>(nt)});
}

} // namespace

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
    // The longest body holds at most kMaxText groups, so bytes holds them.
    static_assert((kMaxCodeInput - kHeaderDigits) / 3 <= kMaxText);
    char bytes[kMaxText + 1];
    const ptrdiff_t nb = triplets_to_bytes(body, bytes, sizeof bytes);
    return static_cast<size_t>(stream_decrypt({bytes, static_cast<size_t>(nb)}, text, kMaxText + 1, params));
}

size_t read_code(std::string_view code, char *text)
{
    cipher_params header;
    const ptrdiff_t n = read_one_pass(code, text, &header);
    return n >= 0 ? static_cast<size_t>(n) : read_general(code, text);
}

} // namespace valdrin
