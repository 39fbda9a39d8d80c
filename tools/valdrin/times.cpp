// SPDX-License-Identifier: MIT
#include "times.h"

#include <chrono>
#include <string_view>
#include <tuple>

#include "clock.h"

namespace valdrin_cli {
namespace {

auto as_tuple(const valdrin_time &t)
{
    return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

bool before(const valdrin_time &a, const valdrin_time &b) { return as_tuple(a) < as_tuple(b); }

// Reads n decimal digits at s[at]; -1 when one is not a digit.
long digits(std::string_view s, size_t at, size_t n)
{
    long v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

void put_digits(std::string &out, long v, int n)
{
    char d[8];
    for (int i = n - 1; i >= 0; --i, v /= 10)
        d[i] = static_cast<char>('0' + v % 10);
    out.append(d, static_cast<size_t>(n));
}

unsigned short u16(long v) { return static_cast<unsigned short>(v); }

} // namespace

bool is_calendar_time(const valdrin_time &t)
{
    // The calendar types hold a month and a day in a byte: the fields are
    // checked against their widest range first.
    if (t.year > 32767 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return false;
    const std::chrono::year_month_day date{std::chrono::year(t.year), std::chrono::month(t.month),
                                           std::chrono::day(t.day)};
    return date.ok() && t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.millisecond <= 999;
}

bool in_calendar_range(const valdrin_time &t) { return !before(t, kFirstCalendar) && !before(kLastCalendar, t); }

namespace {

// The fields of a text YYYY-MM-DDTHH:MM:SS[.f]Z or ...+HH:MM / -HH:MM, as
// numbers; the fraction in milliseconds, the offset in minutes east.
struct utc_fields {
    long year, month, day, hour, minute, second, millisecond, offset_minutes;
};

// Splits s into its fields: false when s is not of that form. The year has
// four digits, or five past 9999: a five-digit year does not start with 0.
bool split_utc(std::string_view s, utc_fields *f)
{
    size_t y = 0;
    while (y < s.size() && s[y] >= '0' && s[y] <= '9')
        ++y;
    if ((y != 4 && y != 5) || (y == 5 && s[0] == '0') || s.size() < y + 16 || s[y] != '-' || s[y + 3] != '-' ||
        s[y + 6] != 'T' || s[y + 9] != ':' || s[y + 12] != ':')
        return false;
    const long parts[6] = {digits(s, 0, y),     digits(s, y + 1, 2),  digits(s, y + 4, 2),
                           digits(s, y + 7, 2), digits(s, y + 10, 2), digits(s, y + 13, 2)};
    for (long p : parts)
        if (p < 0)
            return false;
    size_t at = y + 15;
    long ms = 0;
    if (s[at] == '.') {
        size_t n = 0;
        while (at + 1 + n < s.size() && s[at + 1 + n] >= '0' && s[at + 1 + n] <= '9')
            ++n;
        if (n < 1 || n > 3)
            return false;
        ms = digits(s, at + 1, n);
        for (size_t i = n; i < 3; ++i)
            ms *= 10;
        at += 1 + n;
    }
    long offset_minutes = 0;
    if (s.substr(at) != "Z") {
        if (s.size() != at + 6 || (s[at] != '+' && s[at] != '-') || s[at + 3] != ':')
            return false;
        const long oh = digits(s, at + 1, 2), om = digits(s, at + 4, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59)
            return false;
        offset_minutes = (s[at] == '-' ? -1 : 1) * (oh * 60 + om);
    }
    *f = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], ms, offset_minutes};
    return true;
}

// The fields as a local time, when the year is one the calendar types hold;
// a later year stands for itself through the year of the same place in the
// 400-year cycle of the Gregorian calendar, which has the same days.
valdrin_time local_time(const utc_fields &f)
{
    const long year = f.year > 32767 ? 2000 + f.year % 400 : f.year;
    return {u16(year), u16(f.month), u16(f.day), u16(f.hour), u16(f.minute), u16(f.second), u16(f.millisecond)};
}

} // namespace

bool parse_utc(std::string_view s, valdrin_time *t)
{
    utc_fields f;
    if (!split_utc(s, &f) || f.year > 32767)
        return false;
    const valdrin_time local = local_time(f);
    if (!is_calendar_time(local))
        return false;
    if (f.offset_minutes == 0) {
        *t = local;
        return true;
    }
    // The reading is the local time less its offset; a date before year 1
    // or past what the calendar types hold is no reading.
    using namespace std::chrono;
    const sys_days date{
        year_month_day{std::chrono::year(local.year), std::chrono::month(local.month), std::chrono::day(local.day)}};
    const sys_time<milliseconds> utc = date + hours(local.hour) + minutes(local.minute) + seconds(local.second) +
                                       milliseconds(local.millisecond) - minutes(f.offset_minutes);
    return utc_from_ms(utc.time_since_epoch().count(), t);
}

bool is_utc_text(std::string_view s)
{
    utc_fields f;
    return split_utc(s, &f) && is_calendar_time(local_time(f));
}

std::string format_utc(const valdrin_time &t)
{
    std::string s;
    s.reserve(24);
    put_digits(s, t.year, t.year > 9999 ? 5 : 4);
    s += '-';
    put_digits(s, t.month, 2);
    s += '-';
    put_digits(s, t.day, 2);
    s += 'T';
    put_digits(s, t.hour, 2);
    s += ':';
    put_digits(s, t.minute, 2);
    s += ':';
    put_digits(s, t.second, 2);
    s += '.';
    put_digits(s, t.millisecond, 3);
    s += 'Z';
    return s;
}

bool utc_now(valdrin_time *t)
{
    // The library's own reading of the platform clock and its calendar, so
    // that the tool takes exactly the readings valdrin_encrypt would.
    valdrin::utc_reading now;
    if (!valdrin::read_utc_clock(nullptr, &now))
        return false;
    *t = {now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond};
    return true;
}

bool utc_from_ms(long long ms, valdrin_time *t)
{
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(ms)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    if (date.year() < std::chrono::year(1) || date.year() > std::chrono::year(32767))
        return false;
    const hh_mm_ss<milliseconds> clock{at - day};
    *t = {u16(static_cast<int>(date.year())),
          u16(static_cast<long>(static_cast<unsigned>(date.month()))),
          u16(static_cast<long>(static_cast<unsigned>(date.day()))),
          u16(static_cast<long>(clock.hours().count())),
          u16(static_cast<long>(clock.minutes().count())),
          u16(static_cast<long>(clock.seconds().count())),
          u16(static_cast<long>(clock.subseconds().count()))};
    return true;
}

} // namespace valdrin_cli
