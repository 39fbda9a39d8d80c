// SPDX-License-Identifier: MIT
// Arbitrary bytes as an ISO 8601 time to valdrin_time_from_text, and what it
// reads back to valdrin_time_to_text.
//
// What must hold for every input:
// - no call reads or writes outside its buffers (exact-size heap copies);
// - the status is VALDRIN_OK, VALDRIN_E_TIME_TEXT or VALDRIN_E_CLOCK, the
//   same on a second call; a form fault names a character from 1 to one past
//   the text read (at most 31 bytes), leaving the time unwritten; the other
//   statuses name none;
// - an accepted text names, taken apart here by its fixed places and added
//   up with <chrono>, the reading stored; that reading's written text fits
//   exactly its length plus one (one byte less is refused unwritten) and
//   reads back to it;
// - a time outside the readings comes back as all zeros or as a calendar
//   time the writer writes;
// - valdrin_time_explain gives a sentence, within VALDRIN_SENTENCE_SIZE,
//   exactly for the texts refused.
#include <chrono>
#include <cstring>
#include <string_view>

#include "check.h"
#include "valdrin.h"

using fuzz::exact_buffer;

namespace {

int number(std::string_view s, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = at; i < at + n; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// Milliseconds since 1970 of an accepted text, by its fixed places: the
// year's digits up to the first '-', then the fields, an optional fraction,
// and Z or an offset of six characters at the end.
long long reference_ms(std::string_view s)
{
    using namespace std::chrono;
    const size_t y = s.find('-');
    const year_month_day date{year{number(s, 0, y)}, month{static_cast<unsigned>(number(s, y + 1, 2))},
                              day{static_cast<unsigned>(number(s, y + 4, 2))}};
    sys_time<milliseconds> t = sys_days{date} + hours{number(s, y + 7, 2)} + minutes{number(s, y + 10, 2)} +
                               seconds{number(s, y + 13, 2)};
    const bool zulu = s.back() == 'Z';
    const size_t end = zulu ? s.size() - 1 : s.size() - 6;
    if (end > y + 15) {
        const size_t digits = end - (y + 16);
        int ms = number(s, y + 16, digits);
        for (size_t i = digits; i < 3; ++i)
            ms *= 10;
        t += milliseconds{ms};
    }
    if (!zulu) {
        const int offset = number(s, end + 1, 2) * 60 + number(s, end + 4, 2);
        t -= minutes{s[end] == '-' ? -offset : offset};
    }
    return t.time_since_epoch().count();
}

long long reading_ms(const valdrin_time &r)
{
    using namespace std::chrono;
    const sys_time<milliseconds> t = sys_days{year_month_day{year{r.year}, month{r.month}, day{r.day}}} +
                                     hours{r.hour} + minutes{r.minute} + seconds{r.second} +
                                     milliseconds{r.millisecond};
    return t.time_since_epoch().count();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    exact_buffer text = fuzz::c_string(data, size);
    const std::string_view s = text.text();
    const valdrin_time unset{7, 7, 7, 7, 7, 7, 7};
    valdrin_time t = unset;
    int position = -1;
    const int status = valdrin_time_from_text(text.data(), &t, &position);
    valdrin_time again = unset;
    int position_again = -1;
    FUZZ_CHECK(valdrin_time_from_text(text.data(), &again, &position_again) == status);
    FUZZ_CHECK(position_again == position);
    // valdrin_time_explain has a sentence exactly for a refused text, and it
    // fits VALDRIN_SENTENCE_SIZE.
    char sentence[VALDRIN_SENTENCE_SIZE];
    const int said = valdrin_time_explain(text.data(), sentence, sizeof sentence);
    FUZZ_CHECK(said >= 0 && (said == 0) == (status == VALDRIN_OK));
    FUZZ_CHECK(std::strlen(sentence) == static_cast<size_t>(said));

    if (status == VALDRIN_E_TIME_TEXT) {
        const size_t read = s.size() < 31 ? s.size() : 31;
        FUZZ_CHECK(position >= 1 && static_cast<size_t>(position) <= read + 1);
        FUZZ_CHECK(std::memcmp(&t, &unset, sizeof t) == 0);
        return 0;
    }
    FUZZ_CHECK(status == VALDRIN_OK || status == VALDRIN_E_CLOCK);
    FUZZ_CHECK(position == 0);
    FUZZ_CHECK(std::memcmp(&t, &again, sizeof t) == 0);
    exact_buffer written(VALDRIN_TIME_TEXT_SIZE);
    const int n = valdrin_time_to_text(&t, written.data(), written.size());
    if (status == VALDRIN_E_CLOCK) {
        const valdrin_time zero{};
        FUZZ_CHECK(std::memcmp(&t, &zero, sizeof t) == 0 ? n == VALDRIN_E_CLOCK : n > 0);
        return 0;
    }
    FUZZ_CHECK(reading_ms(t) == reference_ms(s));
    FUZZ_CHECK(n == (t.year > 9999 ? 25 : 24));
    FUZZ_CHECK(written.text().size() == static_cast<size_t>(n));
    exact_buffer short_by_one(static_cast<size_t>(n));
    FUZZ_CHECK(valdrin_time_to_text(&t, short_by_one.data(), short_by_one.size()) == VALDRIN_E_BUFFER);
    FUZZ_CHECK(short_by_one.unwritten_from(0));
    valdrin_time back{};
    FUZZ_CHECK(valdrin_time_from_text(written.data(), &back, nullptr) == VALDRIN_OK);
    FUZZ_CHECK(std::memcmp(&t, &back, sizeof t) == 0);
    return 0;
}
