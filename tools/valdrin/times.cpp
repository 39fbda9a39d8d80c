#include "times.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace valdrin_cli {
namespace {

bool is_leap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

long days_in_month(long year, long month)
{
    static constexpr unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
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
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= days_in_month(t.year, t.month) &&
           t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.millisecond <= 999;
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
    // 0123456789012345678901234
    // YYYY-MM-DDTHH:MM:SS.mmmZ, or with a year of five digits
    const size_t y = s.size() == 25 ? 5 : 4;
    if (s.size() != 20 + y || s[y] != '-' || s[y + 3] != '-' || s[y + 6] != 'T' ||
        s[y + 9] != ':' || s[y + 12] != ':' || s[y + 15] != '.' || s[y + 19] != 'Z')
        return false;
    const long parts[7] = {digits(s, 0, y),      digits(s, y + 1, 2),  digits(s, y + 4, 2),
                           digits(s, y + 7, 2),  digits(s, y + 10, 2), digits(s, y + 13, 2),
                           digits(s, y + 16, 3)};
    for (long p : parts)
        if (p < 0 || p > 65535)
            return false;
    const valdrin_time r{u16(parts[0]), u16(parts[1]), u16(parts[2]), u16(parts[3]),
                         u16(parts[4]), u16(parts[5]), u16(parts[6])};
    if (!is_calendar_time(r))
        return false;
    *t = r;
    return true;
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
    long long days = ms / 86400000, rest = ms % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    // Civil date from a day count: years of 400 (146097 days) starting on
    // 1 March, so that a leap day falls at the end of its year.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999)
        return false;
    *t = {u16(static_cast<long>(year)), u16(static_cast<long>(month)), u16(static_cast<long>(day)),
          u16(static_cast<long>(rest / 3600000)), u16(static_cast<long>(rest / 60000 % 60)),
          u16(static_cast<long>(rest / 1000 % 60)), u16(static_cast<long>(rest % 1000))};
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
