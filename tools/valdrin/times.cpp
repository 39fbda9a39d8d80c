#include "times.h"

#include <algorithm>
#include <chrono>
#include <tuple>
#include <string_view>

namespace valdrin_cli {
namespace {

long days_in_month(long year, long month)
{
    using namespace std::chrono;
    const year_month_day_last last{std::chrono::year(static_cast<int>(year)) / std::chrono::month(static_cast<unsigned>(month)) / std::chrono::last};
    return static_cast<long>(static_cast<unsigned>(last.day()));
}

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
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(t.year), std::chrono::month(t.month), std::chrono::day(t.day)};
    return t.year <= 32767 && date.ok() && t.hour <= 23 && t.minute <= 59 && t.second <= 59 &&
           t.millisecond <= 999;
}

bool in_writer_range(const valdrin_time &t)
{
    return !before(t, kFirstReading) && !before(kLastReading, t);
}

bool in_calendar_range(const valdrin_time &t)
{
    return !before(t, kFirstCalendar) && !before(kLastCalendar, t);
}

bool parse_utc(std::string_view s, valdrin_time *t)
{
    // YYYY-MM-DDTHH:MM:SS, the year of four or five digits, then 1 to 3
    // fractional digits after a '.', then Z or an offset +HH:MM / -HH:MM.
    size_t y = 0;
    while (y < s.size() && s[y] >= '0' && s[y] <= '9')
        ++y;
    if ((y != 4 && y != 5) || s.size() < y + 16 || s[y] != '-' || s[y + 3] != '-' || s[y + 6] != 'T' ||
        s[y + 9] != ':' || s[y + 12] != ':')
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
    if (parts[0] > 32767)
        return false;
    const valdrin_time local{u16(parts[0]), u16(parts[1]), u16(parts[2]), u16(parts[3]),
                             u16(parts[4]), u16(parts[5]), u16(ms)};
    if (!is_calendar_time(local))
        return false;
    if (offset_minutes == 0) {
        *t = local;
        return true;
    }
    // The reading is the local time less its offset; a date before year 1
    // or past what the calendar types hold is no reading.
    using namespace std::chrono;
    const sys_days date{year_month_day{std::chrono::year(local.year), std::chrono::month(local.month),
                                       std::chrono::day(local.day)}};
    const sys_time<milliseconds> utc = date + hours(local.hour) + minutes(local.minute) + seconds(local.second) +
                                       milliseconds(local.millisecond) - minutes(offset_minutes);
    return utc_from_ms(utc.time_since_epoch().count(), t);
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

long long utc_now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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

size_t readings_for(const valdrin_params &p, valdrin_time *out)
{
    const long key = p.key;
    if (key < 256 || key > 999)
        return 0;
    long ms[2];
    size_t n_ms = 0;
    if (key < 512)
        ms[n_ms++] = key - 256;
    ms[n_ms++] = key;

    // The date: day + 30 * month index, the month index counting from
    // January 1900 as 1. Day 1 of a month shares its value with the 31st of
    // the month before.
    struct date { long year, month, day; };
    date dates[2];
    size_t n_dates = 0;
    const long date_value = static_cast<long>(p.multiplier) - 11 * key;
    for (long day = 1; day <= 31; ++day) {
        if ((date_value - day) % 30 != 0)
            continue;
        const long index = (date_value - day) / 30; // (year - 1900) * 12 + month
        const long month = ((index - 1) % 12 + 12) % 12 + 1;
        const long year = 1900 + (index - month) / 12;
        if (year < kFirstReading.year || year > kLastReading.year || day > days_in_month(year, month))
            continue;
        dates[n_dates++] = {year, month, day};
    }

    // The time of day: hour * 1380 + minute * 60 + second.
    struct clock { long hour, minute, second; };
    clock clocks[3];
    size_t n_clocks = 0;
    const long time_value = static_cast<long>(p.addend) - 11 * key;
    if (time_value >= 0) {
        const long second = time_value % 60, minutes = time_value / 60; // hour * 23 + minute
        for (long hour = 0; hour <= 23; ++hour) {
            const long minute = minutes - 23 * hour;
            if (minute >= 0 && minute <= 59)
                clocks[n_clocks++] = {hour, minute, second};
        }
    }

    size_t n = 0;
    for (size_t d = 0; d < n_dates; ++d)
        for (size_t c = 0; c < n_clocks; ++c)
            for (size_t m = 0; m < n_ms; ++m) {
                const valdrin_time t{u16(dates[d].year),   u16(dates[d].month),   u16(dates[d].day),
                                     u16(clocks[c].hour),  u16(clocks[c].minute), u16(clocks[c].second),
                                     u16(ms[m])};
                if (in_writer_range(t))
                    out[n++] = t;
            }
    std::sort(out, out + n, before);
    return n;
}

} // namespace valdrin_cli
