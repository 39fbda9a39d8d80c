// SPDX-License-Identifier: MIT
#include "encrypt.h"

#include <cstring>

#include "code.h"

namespace valdrin {

// Looks for a time whose parameters let the text survive attempt_code. encrypt_code tries live
// clock readings first and, once its wait is spent, hands the last one to encrypt_from, which
// advances the time itself. Both build in a local candidate buffer and copy to out only on
// success, so a failure leaves out untouched.
ptrdiff_t encrypt_from(std::string_view text, const utc_reading &from, utc_reading *used, char *out)
{
    if (text.size() > kMaxText || !calendar_valid(from))
        return static_cast<ptrdiff_t>(encrypt_error::not_carried);
    char candidate[kMaxCode + 1];
    utc_reading t = from;
    // The bound is inclusive: from itself plus up to 60000 later milliseconds.
    for (int64_t i = 0; i <= kSearchMs; ++i) {
        const ptrdiff_t n = attempt_code(text, code_params(t), candidate);
        if (n >= 0) {
            std::memcpy(out, candidate, static_cast<size_t>(n) + 1);
            if (used != nullptr)
                *used = t;
            return n;
        }
        // Only a step past 999 must carry into the seconds, so reading_after is left for that
        // case; its failure ends the search.
        if (t.millisecond < 999)
            ++t.millisecond;
        else if (!reading_after(t, 1, &t))
            break;
    }
    return static_cast<ptrdiff_t>(encrypt_error::not_carried);
}

ptrdiff_t encrypt_code(std::string_view text, char *out, const clock_source &clock)
{
    if (text.size() > kMaxText)
        return static_cast<ptrdiff_t>(encrypt_error::not_carried);
    char candidate[kMaxCode + 1];
    cipher_params last{-1, -1, -1};
    bool waiting = false;
    int64_t start = 0, previous = 0;
    uint32_t still_reads = 0, still_attempts = 0; // since the monotonic clock last moved on
    for (;;) {
        utc_reading now;
        if (!clock.utc(clock.context, &now))
            return static_cast<ptrdiff_t>(encrypt_error::clock);
        const cipher_params params = code_params(now);
        // Only the immediately preceding parameters are remembered, so a clock alternating between
        // two readings attempts both repeatedly, until a limit below stops it.
        if (params != last) {
            last = params;
            const ptrdiff_t n = attempt_code(text, params, candidate);
            if (n >= 0) {
                std::memcpy(out, candidate, static_cast<size_t>(n) + 1);
                return n;
            }
            ++still_attempts;
        }
        // The monotonic clock is read only once an attempt has failed, so a
        // first attempt that passes costs no second clock reading.
        const int64_t elapsed = clock.monotonic_ms(clock.context);
        bool spent;
        if (!waiting) {
            waiting = true;
            start = previous = elapsed;
            // A negative first value means there is no monotonic clock, so the wait ends after one
            // attempt.
            spent = elapsed < 0;
        } else {
            if (elapsed > previous)
                still_reads = still_attempts = 0;
            else
                ++still_reads;
            // elapsed >= previous >= start >= 0 here, so the difference
            // cannot overflow.
            spent = elapsed < previous || elapsed - start >= kPatienceMs || still_reads >= kStillReads ||
                    still_attempts >= kStillAttempts;
            previous = elapsed;
        }
        if (spent) {
            // Checked here because encrypt_from would report an invalid reading as not_carried,
            // hiding the clock's fault.
            if (!calendar_valid(now))
                return static_cast<ptrdiff_t>(encrypt_error::clock);
            return encrypt_from(text, now, nullptr, out);
        }
    }
}

} // namespace valdrin
