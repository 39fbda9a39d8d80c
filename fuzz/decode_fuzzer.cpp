// SPDX-License-Identifier: MIT
// Arbitrary bytes as a code string, to both readers and to valdrin_inspect.
//
// What must hold for every input:
// - no call reads or writes outside its buffers (exact-size heap copies);
// - cl_decrypt returns its output buffer holding at most 73 characters,
//   exactly the reference legacy reading, and leaves the bytes after the
//   terminating zero as they were;
// - valdrin_decrypt gives the reference checked status; where it accepts, it
//   gives cl_decrypt's text, fits a buffer of exactly length + 1 and refuses
//   one byte less without writing; where it refuses, it writes nothing;
// - an accepted code is exactly what the writer makes from its text under its
//   header's parameters: the checked reader accepts the writer's codes only;
// - valdrin_inspect agrees with valdrin_decrypt on the length, symbols and
//   header, and gives the header's parameters.
#include <cstring>

#include "check.h"
#include "reference.h"
#include "valdrin.h"

using fuzz::exact_buffer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    exact_buffer code = fuzz::c_string(data, size);
    const std::string_view s(code.data());

    const std::string legacy_expected = reference::legacy_decode(s);
    exact_buffer legacy(VALDRIN_TEXT_MAX + 1);
    FUZZ_CHECK(cl_decrypt(code.data(), legacy.data()) == legacy.data());
    const std::string_view legacy_text = legacy.text();
    FUZZ_CHECK(legacy_text.size() <= VALDRIN_TEXT_MAX);
    FUZZ_CHECK(legacy_text == legacy_expected);
    FUZZ_CHECK(legacy.unwritten_from(legacy_text.size() + 1));

    const reference::checked_result expected = reference::checked_decode(s);
    exact_buffer text(VALDRIN_TEXT_MAX + 1);
    const int n = valdrin_decrypt(code.data(), text.data(), text.size());
    FUZZ_CHECK(n == expected.status);
    if (n >= 0) {
        const auto len = static_cast<size_t>(n);
        FUZZ_CHECK(len <= VALDRIN_TEXT_MAX);
        FUZZ_CHECK(text.text() == legacy_text);
        FUZZ_CHECK(text.unwritten_from(len + 1));

        exact_buffer fits(len + 1);
        FUZZ_CHECK(valdrin_decrypt(code.data(), fits.data(), fits.size()) == n);
        FUZZ_CHECK(fits.text() == legacy_text);
        exact_buffer short_by_one(len);
        FUZZ_CHECK(valdrin_decrypt(code.data(), short_by_one.data(), short_by_one.size()) == VALDRIN_E_BUFFER);
        FUZZ_CHECK(short_by_one.unwritten_from(0));

        const std::optional<std::string> rebuilt = reference::build(legacy_text, *expected.header);
        FUZZ_CHECK(rebuilt && *rebuilt == s);
    } else {
        FUZZ_CHECK(text.unwritten_from(0));
    }

    valdrin_params params{-1, -1, -1};
    const int r = valdrin_inspect(code.data(), &params);
    if (n >= 0 || n == VALDRIN_E_BODY) {
        FUZZ_CHECK(r == VALDRIN_OK);
        const reference::params header{params.key, params.multiplier, params.addend};
        FUZZ_CHECK(expected.header && header == *expected.header);
    } else {
        FUZZ_CHECK(r == n);
        FUZZ_CHECK(params.key == -1 && params.multiplier == -1 && params.addend == -1);
    }
    return 0;
}
