// SPDX-License-Identifier: MIT
// Arbitrary texts at arbitrary UTC readings through valdrin_encrypt_at and
// back through both readers.
//
// Input: one mode byte, seven 16-bit clock members (year, month, day, hour,
// minute, second, millisecond; little-endian, missing bytes read as 0), then
// the text, which ends at its first zero byte. An even mode byte passes the
// members as they are, so most readings are no calendar time; an odd one
// folds them into a calendar time of the years 1601 to 30827.
//
// What must hold:
// - a text over 73 bytes gives E_TEXT_LENGTH, a reading that is no calendar
//   time E_CLOCK, and neither writes anything;
// - otherwise the result is the reference writer's verified attempt at the
//   reading's code parameters: the code itself, or E_NOT_CARRIED with nothing
//   written when the reference attempt loses a byte;
// - a carried text comes back byte for byte through valdrin_decrypt and
//   cl_decrypt, valdrin_inspect gives the reading's parameters, the same call
//   again gives the same code, the empty text at the same reading gives the
//   same 39-symbol header, and a buffer one byte too small is refused
//   without a byte written.
#include <cstring>

#include "check.h"
#include "reference.h"
#include "valdrin.h"

using fuzz::exact_buffer;

namespace {

constexpr size_t kReadingBytes = 1 + 7 * 2;

valdrin_time reading_of(const uint8_t *data, size_t size)
{
    uint8_t raw[kReadingBytes] = {};
    std::memcpy(raw, data, size < kReadingBytes ? size : kReadingBytes);
    unsigned short m[7];
    for (int i = 0; i < 7; ++i)
        m[i] = static_cast<unsigned short>(raw[1 + 2 * i] | raw[2 + 2 * i] << 8);
    valdrin_time t{m[0], m[1], m[2], m[3], m[4], m[5], m[6]};
    if (raw[0] % 2 == 1) {
        t.year = static_cast<unsigned short>(1601 + m[0] % (30827 - 1601 + 1));
        t.month = static_cast<unsigned short>(1 + m[1] % 12);
        t.day = static_cast<unsigned short>(1 + m[2] % reference::days_in_month(t.year, t.month));
        t.hour = static_cast<unsigned short>(m[3] % 24);
        t.minute = static_cast<unsigned short>(m[4] % 60);
        t.second = static_cast<unsigned short>(m[5] % 60);
        t.millisecond = static_cast<unsigned short>(m[6] % 1000);
    }
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const valdrin_time t = reading_of(data, size);
    const size_t skip = size < kReadingBytes ? size : kReadingBytes;
    exact_buffer text = fuzz::c_string(data + skip, size - skip);
    const std::string_view plain(text.data());
    const size_t n = plain.size();

    if (n > VALDRIN_TEXT_MAX) {
        exact_buffer out(VALDRIN_CODE_MAX + 1);
        FUZZ_CHECK(valdrin_encrypt_at(text.data(), &t, out.data(), out.size()) == VALDRIN_E_TEXT_LENGTH);
        FUZZ_CHECK(out.unwritten_from(0));
        return 0;
    }

    const size_t code_len = 39 + 3 * n;
    exact_buffer out(VALDRIN_CODE_SIZE(n));
    FUZZ_CHECK(out.size() == code_len + 1);
    const int r = valdrin_encrypt_at(text.data(), &t, out.data(), out.size());
    if (!reference::calendar_valid(t)) {
        FUZZ_CHECK(r == VALDRIN_E_CLOCK);
        FUZZ_CHECK(out.unwritten_from(0));
        return 0;
    }
    const reference::params p = reference::code_params(t);
    const std::optional<std::string> expected = reference::attempt(plain, p);
    if (!expected) {
        FUZZ_CHECK(r == VALDRIN_E_NOT_CARRIED);
        FUZZ_CHECK(out.unwritten_from(0));
        return 0;
    }
    FUZZ_CHECK(r == static_cast<int>(code_len));
    FUZZ_CHECK(out.text() == *expected);

    exact_buffer back(n + 1);
    FUZZ_CHECK(valdrin_decrypt(out.data(), back.data(), back.size()) == static_cast<int>(n));
    FUZZ_CHECK(back.text() == plain);
    exact_buffer legacy(VALDRIN_TEXT_MAX + 1);
    FUZZ_CHECK(cl_decrypt(out.data(), legacy.data()) == legacy.data());
    FUZZ_CHECK(legacy.text() == plain);

    valdrin_params header{};
    FUZZ_CHECK(valdrin_inspect(out.data(), &header) == VALDRIN_OK);
    FUZZ_CHECK((reference::params{header.key, header.multiplier, header.addend} == p));

    exact_buffer again(code_len + 1);
    FUZZ_CHECK(valdrin_encrypt_at(text.data(), &t, again.data(), again.size()) == r);
    FUZZ_CHECK(again.text() == out.text());

    exact_buffer empty(VALDRIN_CODE_SIZE(0));
    FUZZ_CHECK(valdrin_encrypt_at("", &t, empty.data(), empty.size()) == 39);
    FUZZ_CHECK(empty.text() == out.text().substr(0, 39));

    exact_buffer short_by_one(code_len);
    FUZZ_CHECK(valdrin_encrypt_at(text.data(), &t, short_by_one.data(), short_by_one.size()) == VALDRIN_E_BUFFER);
    FUZZ_CHECK(short_by_one.unwritten_from(0));
    return 0;
}
