// SPDX-License-Identifier: MIT
#include "times.h"

namespace valdrin_cli {

utc_text parse_utc(std::string_view s, valdrin_time *t, std::string *why)
{
    // The library reads up to a zero byte, which no time holds.
    const size_t zero = s.find('\0');
    if (zero != std::string_view::npos) {
        if (why != nullptr)
            *why = "character " + std::to_string(zero + 1) + " is a zero byte, which no time holds";
        return utc_text::no_time;
    }
    const std::string text(s);
    switch (valdrin_time_from_text(text.c_str(), t, nullptr)) {
    case VALDRIN_OK: return utc_text::reading;
    case VALDRIN_E_CLOCK: return utc_text::outside;
    default: break;
    }
    if (why != nullptr) {
        char sentence[VALDRIN_SENTENCE_SIZE];
        const int n = valdrin_time_explain(text.c_str(), sentence, sizeof sentence);
        *why = n > 0 ? std::string(sentence, static_cast<size_t>(n)) : std::string();
    }
    return utc_text::no_time;
}

std::string format_utc(const valdrin_time &t)
{
    char out[VALDRIN_TIME_TEXT_SIZE];
    const int n = valdrin_time_to_text(&t, out, sizeof out);
    return n < 0 ? std::string() : std::string(out, static_cast<size_t>(n));
}

bool utc_now(valdrin_time *t)
{
    // The library's own reading of the platform clock and its calendar, so
    // that the tool takes exactly the readings valdrin_encrypt would.
    return valdrin_now(t) == VALDRIN_OK;
}

valdrin_time first_reading() { return {VALDRIN_YEAR_MIN, 1, 1, 0, 0, 0, 0}; }
valdrin_time last_reading() { return {VALDRIN_YEAR_MAX, 12, 31, 23, 59, 59, 999}; }

} // namespace valdrin_cli
