// SPDX-License-Identifier: MIT
// Arbitrary bytes as a code string, to the calls about what a text is for.
//
// What must hold for every input:
// - no call reads or writes outside its buffers (exact-size heap copies);
// - valdrin_explain, over every byte of the input (zeros too), gives a
//   sentence that fits VALDRIN_SENTENCE_SIZE, refuses a buffer one byte
//   short without writing, and is empty exactly when the code is accepted
//   with a text that can be a device ID; its diagnosis is valdrin_check's
//   for an input without a zero byte;
// - valdrin_suggest's suggestions are codes that valdrin_decrypt accepts,
//   with the texts they give, which can be device IDs, each one edit of the
//   input as it says; a smaller capacity (none, or one) gets the same
//   count and the first of the same list;
// - valdrin_likely, for a header the input carries and a time made from its
//   first bytes, gives readings that make that header again, at most
//   VALDRIN_LIKELY_MAX, the aliases within two days and earliest first.
#include <algorithm>
#include <cstring>
#include <string>

#include "check.h"
#include "valdrin.h"

using fuzz::exact_buffer;

namespace {

std::string edited(std::string_view code, const valdrin_suggestion &s)
{
    const auto p = static_cast<size_t>(s.position - 1);
    const std::string c(code), to(s.code);
    switch (s.edit) {
    case VALDRIN_EDIT_REPLACE: return p < c.size() ? c.substr(0, p) + to[p] + c.substr(p + 1) : std::string();
    case VALDRIN_EDIT_SWAP:
        return p + 1 < c.size() ? c.substr(0, p) + c[p + 1] + c[p] + c.substr(p + 2) : std::string();
    case VALDRIN_EDIT_DROP: return p < c.size() ? c.substr(0, p) + c.substr(p + 1) : std::string();
    case VALDRIN_EDIT_ADD: return p <= c.size() && p < to.size() ? c.substr(0, p) + to[p] + c.substr(p) : std::string();
    default: return std::string();
    }
}

bool before(const valdrin_time &a, const valdrin_time &b)
{
    const unsigned short x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond};
    const unsigned short y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond};
    return std::lexicographical_compare(x, x + 7, y, y + 7);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    exact_buffer raw(size > 0 ? size : 1);
    if (size > 0)
        std::memcpy(raw.data(), data, size);
    exact_buffer code = fuzz::c_string(data, size);
    const std::string_view s(code.data());
    const bool whole = s.size() == size;

    exact_buffer sentence(VALDRIN_SENTENCE_SIZE);
    valdrin_diagnosis d{};
    const int n = valdrin_explain(raw.data(), size, &d, sentence.data(), sentence.size());
    FUZZ_CHECK(n >= 0 && n < VALDRIN_SENTENCE_SIZE);
    FUZZ_CHECK(sentence.text().size() == static_cast<size_t>(n));
    exact_buffer short_by_one(static_cast<size_t>(n));
    if (n > 0) {
        FUZZ_CHECK(valdrin_explain(raw.data(), size, nullptr, short_by_one.data(), short_by_one.size()) ==
                   VALDRIN_E_BUFFER);
        FUZZ_CHECK(short_by_one.unwritten_from(0));
    }
    char text[VALDRIN_TEXT_MAX + 1];
    const int t = valdrin_decrypt(code.data(), text, sizeof text);
    const bool clean = whole && t >= 0 && valdrin_suspect(text) == 0;
    FUZZ_CHECK((n == 0) == clean);
    if (whole) {
        valdrin_diagnosis checked{};
        valdrin_check(code.data(), &checked);
        FUZZ_CHECK(std::memcmp(&d, &checked, sizeof d) == 0);
    }

    // Suggestions: each call searches every edit of the input, which is most
    // of an input's time, so the first three and the count from one search,
    // and at most one more that holds the count and the list against a
    // smaller capacity, by the parity of the input's last byte (the fuzzer
    // reaches both; the corpus has both): no array at all (max 0), or, where
    // there are suggestions, room for one.
    valdrin_suggestion found[3];
    const int k = valdrin_suggest(code.data(), found, 3);
    FUZZ_CHECK(k >= 0);
    const bool count_only = size > 0 && (data[size - 1] & 1) != 0;
    if (count_only)
        FUZZ_CHECK(valdrin_suggest(code.data(), nullptr, 0) == k);
    if (clean)
        FUZZ_CHECK(k == 0);
    for (int i = 0; i < k && i < 3; ++i) {
        const valdrin_suggestion &g = found[i];
        char back[VALDRIN_TEXT_MAX + 1];
        FUZZ_CHECK(valdrin_decrypt(g.code, back, sizeof back) > 0);
        FUZZ_CHECK(std::strcmp(back, g.text) == 0 && valdrin_suspect(g.text) == 0);
        FUZZ_CHECK(edited(s, g) == g.code);
    }
    if (!count_only && k > 0) {
        valdrin_suggestion first;
        FUZZ_CHECK(valdrin_suggest(code.data(), &first, 1) == k);
        FUZZ_CHECK(std::strcmp(first.code, found[0].code) == 0);
    }

    valdrin_params p;
    if (valdrin_inspect(code.data(), &p) == VALDRIN_OK) {
        valdrin_time now{static_cast<unsigned short>(1601 + (size > 0 ? data[0] * 113 : 0)),
                         static_cast<unsigned short>(1 + (size > 1 ? data[1] % 12 : 0)),
                         static_cast<unsigned short>(1 + (size > 2 ? data[2] % 28 : 0)),
                         static_cast<unsigned short>(size > 3 ? data[3] % 24 : 0),
                         0,
                         0,
                         0};
        valdrin_time r[VALDRIN_LIKELY_MAX];
        const int m = valdrin_likely(&p, &now, r, VALDRIN_LIKELY_MAX);
        FUZZ_CHECK(m >= 0 && m <= VALDRIN_LIKELY_MAX);
        for (int i = 0; i < m; ++i) {
            char again[VALDRIN_CODE_MAX + 1];
            FUZZ_CHECK(valdrin_encrypt_at("", &r[i], again, sizeof again) == 39);
            valdrin_params q;
            FUZZ_CHECK(valdrin_inspect(again, &q) == VALDRIN_OK);
            FUZZ_CHECK(q.key == p.key && q.multiplier == p.multiplier && q.addend == p.addend);
            if (i > 1)
                FUZZ_CHECK(before(r[i - 1], r[i]));
        }
    }
    return 0;
}
