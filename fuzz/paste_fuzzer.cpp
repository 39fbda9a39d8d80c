// SPDX-License-Identifier: MIT
// Arbitrary bytes as pasted text, to the reading of lines.
//
// What must hold for every input:
// - no call reads or writes outside its buffers (an exact-size heap copy of
//   the input, with no terminating zero);
// - valdrin_read_next takes every byte of the input, item by item, each
//   item at least one byte and at most two lines; valdrin_read_line reads
//   each line the same way the batch reads it alone;
// - a verdict is sound: ok only with VALDRIN_OK, a text that comes back from
//   valdrin_decrypt of its code, a NUL-terminated sentence and note within
//   their rooms, changes and suggestions counted as kept, the strict flag
//   refusing exactly the lines that needed changing or are suspect;
// - every record fits VALDRIN_RECORD_SIZE, refuses one byte less without a
//   record, and is one line of JSON that starts with its name and "ok".
#include <cstring>
#include <memory>
#include <string>

#include "check.h"
#include "valdrin.h"

using fuzz::exact_buffer;

namespace {

const valdrin_time kNow{2024, 5, 17, 14, 0, 0, 0};

void check_verdict(const valdrin_verdict &v)
{
    FUZZ_CHECK(v.ok == 0 || v.status == VALDRIN_OK);
    FUZZ_CHECK(std::memchr(v.sentence, '\0', sizeof v.sentence) != nullptr);
    FUZZ_CHECK(std::memchr(v.note, '\0', sizeof v.note) != nullptr);
    FUZZ_CHECK(std::memchr(v.code, '\0', sizeof v.code) != nullptr);
    FUZZ_CHECK(v.changes >= 0 && v.suggestions >= 0 && (v.lines == 1 || v.lines == 2));
    FUZZ_CHECK((v.changes == 0) == (v.note[0] == '\0') || v.blank != 0 || v.status != VALDRIN_OK);
    if (v.blank != 0) {
        FUZZ_CHECK(v.ok == 0 && v.status == VALDRIN_OK && v.changes == 0);
        return;
    }
    if (v.ok != 0 && v.text_length >= 0) {
        // The code as read decodes to the text the verdict gives.
        char text[VALDRIN_TEXT_MAX + 1];
        const int n = valdrin_decrypt(v.code, text, sizeof text);
        FUZZ_CHECK(n == v.text_length && std::memcmp(text, v.text, static_cast<size_t>(n)) == 0);
        FUZZ_CHECK((v.suspect > 0) == (valdrin_suspect(text) > 0));
    }
    for (int i = 0; i < v.suggestions && i < VALDRIN_VERDICT_SUGGESTIONS; ++i) {
        char text[VALDRIN_TEXT_MAX + 1];
        FUZZ_CHECK(valdrin_decrypt(v.suggestion[i].code, text, sizeof text) >= 0);
        FUZZ_CHECK(std::strcmp(text, v.suggestion[i].text) == 0 && valdrin_suspect(text) == 0);
    }
}

void check_record(const valdrin_verdict &v, size_t number)
{
    exact_buffer out(VALDRIN_RECORD_SIZE);
    const int n = valdrin_record(&v, "line", number, 0, out.data(), out.size());
    FUZZ_CHECK(n >= 0);
    if (n == 0) {
        FUZZ_CHECK(v.blank != 0 && out.data()[0] == '\0');
        return;
    }
    const std::string_view r(out.data(), static_cast<size_t>(n));
    const std::string head = "{\"line\":" + std::to_string(number) + ",\"ok\":";
    FUZZ_CHECK(r.substr(0, head.size()) == head && r.back() == '\n' && r.find('\n') == r.size() - 1);
    exact_buffer short_by_one(static_cast<size_t>(n));
    FUZZ_CHECK(valdrin_record(&v, "line", number, 0, short_by_one.data(), short_by_one.size()) == VALDRIN_E_BUFFER);
    FUZZ_CHECK(short_by_one.data()[0] == '\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    exact_buffer text(size > 0 ? size : 1);
    if (size > 0)
        std::memcpy(text.data(), data, size);
    const auto v = std::make_unique<valdrin_verdict>();
    const auto alone = std::make_unique<valdrin_verdict>();
    size_t at = 0, number = 1;
    while (at < size) {
        const int taken = valdrin_read_next(text.data() + at, size - at, &kNow, VALDRIN_READ_LIKELY, v.get());
        FUZZ_CHECK(taken > 0 && static_cast<size_t>(taken) <= size - at);
        check_verdict(*v);
        check_record(*v, number);
        if (v->lines == 1 && v->status != VALDRIN_E_LINE_LENGTH) {
            // The same line alone, without its line feed, reads the same.
            size_t n = static_cast<size_t>(taken);
            if (n > 0 && text.data()[at + n - 1] == '\n')
                --n;
            if (n > 0 && text.data()[at + n - 1] == '\r' && static_cast<size_t>(taken) > n)
                --n;
            valdrin_read_line(text.data() + at, n, &kNow, VALDRIN_READ_LIKELY, alone.get());
            FUZZ_CHECK(alone->status == v->status && alone->ok == v->ok && alone->blank == v->blank &&
                       alone->text_length == v->text_length && alone->changes == v->changes);
            // --strict refuses exactly what needed changing or is suspect.
            valdrin_read_line(text.data() + at, n, &kNow, VALDRIN_READ_STRICT, alone.get());
            FUZZ_CHECK(alone->ok == (v->ok != 0 && v->changes == 0 && v->suspect == 0 ? 1 : 0));
        }
        at += static_cast<size_t>(taken);
        number += static_cast<size_t>(v->lines);
    }
    return 0;
}
