// SPDX-License-Identifier: MIT
#include "time_text.h"

#include <cstring>

namespace valdrin {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A left-to-right reader that remembers where the first fault lies.
class cursor {
public:
    explicit cursor(std::string_view s) : s_(s) { }

    size_t at() const { return at_; }
    bool done() const { return at_ == s_.size(); }

    // Exactly n digits as a number; false, with the cursor on the first
    // character that is none, otherwise.
    bool digits(size_t n, int32_t *v)
    {
        int32_t value = 0;
        for (size_t i = 0; i < n; ++i, ++at_) {
            if (at_ == s_.size() || !is_digit(s_[at_]))
                return false;
            value = value * 10 + (s_[at_] - '0');
        }
        *v = value;
        return true;
    }

    bool take(char c)
    {
        if (at_ == s_.size() || s_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    bool next_is_digit() const { return at_ < s_.size() && is_digit(s_[at_]); }
    char next() const { return at_ < s_.size() ? s_[at_] : '\0'; }

private:
    std::string_view s_;
    size_t at_ = 0;
};

// The digits the year has: four, or five when the text's year runs on.
size_t year_digits(std::string_view s)
{
    size_t n = 0;
    while (n < s.size() && n < 6 && is_digit(s[n]))
        ++n;
    return n;
}

time_text_result form_fault(size_t at) { return {time_text_fault::form, at + 1}; }

void put_digits(char *out, uint32_t v, size_t n)
{
    for (size_t i = n; i-- > 0; v /= 10)
        out[i] = static_cast<char>('0' + v % 10);
}

} // namespace

time_text_result read_time_text(std::string_view text, utc_reading *utc)
{
    cursor c(text);
    civil_time t{};
    int32_t v = 0;
    // Four digits, or five without a leading zero; the first digit past
    // them is the fault: the fifth after a leading zero, the sixth.
    const size_t y = year_digits(text);
    if (!c.digits(y >= 5 && text[0] != '0' ? 5 : 4, &t.year))
        return form_fault(c.at());
    // Each field is checked against the calendar once it is read, the later
    // ones standing at their first value: the first fault from the left is
    // the one named.
    t.month = t.day = 1;
    time_text_result calendar{time_text_fault::calendar, 0};
    const auto two = [&](char before, uint16_t *field) {
        if (!c.take(before))
            return false;
        const size_t position = c.at() + 1;
        if (!c.digits(2, &v))
            return false;
        *field = static_cast<uint16_t>(v);
        const civil_field f = civil_fault(t);
        if (f != civil_field::none && calendar.field == civil_field::none) {
            calendar.position = position;
            calendar.field = f;
            calendar.civil = t;
        }
        return calendar.field == civil_field::none;
    };
    if (!two('-', &t.month) || !two('-', &t.day) || !two('T', &t.hour) || !two(':', &t.minute) || !two(':', &t.second))
        return calendar.field != civil_field::none ? calendar : form_fault(c.at());
    if (c.take('.')) {
        size_t n = 0;
        int32_t fraction = 0;
        for (; c.next_is_digit(); ++n) {
            if (n == 3)
                return form_fault(c.at());
            int32_t d = 0;
            c.digits(1, &d);
            fraction = fraction * 10 + d;
        }
        if (n == 0)
            return form_fault(c.at());
        for (; n < 3; ++n)
            fraction *= 10;
        t.millisecond = static_cast<uint16_t>(fraction);
    }
    int32_t offset = 0;
    if (!c.take('Z')) {
        const char sign = c.next();
        if (sign != '+' && sign != '-')
            return form_fault(c.at());
        c.take(sign);
        int32_t hours = 0, minutes = 0;
        const size_t hours_at = c.at();
        if (!c.digits(2, &hours))
            return form_fault(c.at());
        if (hours > 23)
            return form_fault(hours_at);
        if (!c.take(':'))
            return form_fault(c.at());
        const size_t minutes_at = c.at();
        if (!c.digits(2, &minutes))
            return form_fault(c.at());
        if (minutes > 59)
            return form_fault(minutes_at);
        offset = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    if (!c.done())
        return form_fault(c.at());

    utc_reading r{};
    if (!utc_of_civil(t, offset, &r)) {
        *utc = {};
        return {time_text_fault::outside, 0};
    }
    *utc = r;
    return {calendar_valid(r) ? time_text_fault::none : time_text_fault::outside, 0};
}

size_t write_time_text(const utc_reading &t, char *out, size_t out_size)
{
    if (t.year < 1 || t.year > 32767 ||
        civil_fault({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}) != civil_field::none)
        return 0;
    const size_t y = t.year > 9999 ? 5 : 4;
    const size_t n = y + 20;
    if (out_size < n + 1)
        return 0;
    char s[kTimeTextWritten + 1];
    put_digits(s, t.year, y);
    char *p = s + y;
    const uint16_t parts[] = {t.month, t.day, t.hour, t.minute, t.second};
    const char before[] = {'-', '-', 'T', ':', ':'};
    for (size_t i = 0; i < 5; ++i, p += 3) {
        p[0] = before[i];
        put_digits(p + 1, parts[i], 2);
    }
    p[0] = '.';
    put_digits(p + 1, t.millisecond, 3);
    p[4] = 'Z';
    p[5] = '\0';
    std::memcpy(out, s, n + 1);
    return n;
}

} // namespace valdrin
