// SPDX-License-Identifier: MIT
#include "reading.h"

#include <chrono>

namespace valdrin {
namespace {

using namespace std::chrono;
using ms_time = sys_time<milliseconds>;

// The calendar arithmetic is <chrono>'s: pure arithmetic, with no time zone
// loaded, no lock and no allocation.
constexpr year_month_day date_of(const utc_reading &t) { return {year{t.year}, month{t.month}, day{t.day}}; }

// The sum starts in milliseconds: chrono's minutes and hours may be 32-bit
// counts (libc++ on 32-bit targets, WebAssembly among them), and the minutes
// up to the year 30827 do not fit in 32 bits.
constexpr ms_time time_of(const utc_reading &t)
{
    return ms_time{sys_days{date_of(t)}} + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
           milliseconds{t.millisecond};
}

constexpr ms_time kFirstTime = time_of(kFirstReading);
constexpr ms_time kLastTime = time_of(kLastReading);
static_assert(kLastTime.time_since_epoch().count() == 910670515199999,
              "31 December 30827 23:59:59.999 UTC in milliseconds since 1970");

// The fields of t, whose year must lie in chrono's range.
void break_down(ms_time t, utc_reading *out)
{
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> hms{t - date};
    *out = {static_cast<uint16_t>(static_cast<int>(ymd.year())),
            static_cast<uint16_t>(static_cast<unsigned>(ymd.month())),
            static_cast<uint16_t>(static_cast<unsigned>(ymd.day())),
            static_cast<uint16_t>(hms.hours().count()),
            static_cast<uint16_t>(hms.minutes().count()),
            static_cast<uint16_t>(hms.seconds().count()),
            static_cast<uint16_t>(hms.subseconds().count())};
}

bool reading_at(ms_time t, utc_reading *out)
{
    if (t < kFirstTime || t > kLastTime)
        return false;
    break_down(t, out);
    return true;
}

// The date part of the raw multiplier: ((year - 1900) * 12 + month) * 30 + day.
constexpr int32_t date_term(int32_t year, int32_t month, int32_t day)
{
    return ((year - 1900) * 12 + month) * 30 + day;
}

// The time-of-day part of the addend: (hour * 23 + minute) * 60 + second.
constexpr int32_t time_term(int32_t hour, int32_t minute, int32_t second) { return (hour * 23 + minute) * 60 + second; }

constexpr int32_t floor_mod(int32_t a, int32_t b) { return (a % b + b) % b; }

constexpr int32_t floor_div(int32_t a, int32_t b) { return (a - floor_mod(a, b)) / b; }

// The multiplier the writer carries for a raw multiplier.
constexpr int32_t carried_multiplier(int32_t raw)
{
    return raw < kMultiplierMin || raw > kMultiplierMax ? floor_mod(raw, 65536) : raw;
}

struct time_of_day {
    uint16_t hour, minute, second;
};

// The dates whose date term is z, earliest first: a day 1 shares its term
// with the 31st of the month before. Returns how many, 0 to 2.
size_t dates_of_term(int32_t z, year_month_day *out)
{
    size_t n = 0;
    const int32_t r = floor_mod(z, 30);
    const int32_t days[2] = {r == 1 ? 31 : (r == 0 ? 30 : r), r == 1 ? 1 : 0};
    for (const int32_t d : days) {
        if (d == 0)
            continue;
        const int32_t q = (z - d) / 30; // (year - 1900) * 12 + month
        const int32_t m = floor_mod(q - 1, 12) + 1;
        const int32_t y = 1900 + floor_div(q - m, 12);
        if (y < kFirstReading.year || y > kLastReading.year)
            continue;
        const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
        if (ymd.ok())
            out[n++] = ymd;
    }
    return n;
}

// A reading as one number that orders readings as time does.
constexpr uint64_t reading_order(const utc_reading &r)
{
    return ((((((uint64_t{r.year} * 16 + r.month) * 32 + r.day) * 32 + r.hour) * 64 + r.minute) * 64 + r.second) *
            1024) +
           r.millisecond;
}

// The readings of one header, raw multiplier by raw multiplier: the
// milliseconds and the times of day it stands for are the same for every
// raw multiplier, the dates are those of each raw multiplier's date term.
struct header_readings {
    int32_t key = 0;
    int32_t millis[2]{};
    size_t n_millis = 0;
    time_of_day times[3]{};
    size_t n_times = 0;

    // False when no reading can give p.
    bool prepare(const cipher_params &p)
    {
        // Every field in its range before any arithmetic: the sums below
        // overflow for fields from anywhere in 32 bits.
        key = p.key;
        if (key < kKeyMin || key > kKeyMax || p.multiplier < kMultiplierMin || p.multiplier > kMultiplierMax ||
            p.addend < kAddendMin || p.addend > kAddendMax)
            return false;
        if (key - kKeyMin < kKeyMin) // 256..511: also from the milliseconds 256 lower
            millis[n_millis++] = key - kKeyMin;
        millis[n_millis++] = key;

        const int32_t of_day = p.addend - 11 * key;
        if (of_day < 0)
            return false;
        for (int32_t h = 0; h < 24; ++h) {
            const int32_t minute = of_day / 60 - 23 * h;
            if (minute >= 0 && minute <= 59)
                times[n_times++] = {static_cast<uint16_t>(h), static_cast<uint16_t>(minute),
                                    static_cast<uint16_t>(of_day % 60)};
        }
        return n_times > 0;
    }

    // The raw multipliers of the first and the last valid reading's dates.
    int32_t lowest() const { return date_term(kFirstReading.year, 1, 1) + 11 * key; }
    int32_t highest() const { return date_term(kLastReading.year, 12, 31) + 11 * key; }

    // emit(r) for every reading of p whose raw multiplier lies from lo to
    // hi (within lowest()..highest()), earliest first: the raw multipliers
    // in ascending order, which is the order of their dates.
    template <class Emit> void walk(const cipher_params &p, int32_t lo, int32_t hi, Emit emit) const
    {
        if (lo > hi)
            return;
        const int32_t step = p.multiplier <= 65535 ? 65536 : 0;
        int32_t raw = step == 0 ? p.multiplier : p.multiplier + floor_div(lo - p.multiplier, 65536) * 65536;
        for (; raw <= hi; raw += step) {
            if (raw >= lo && carried_multiplier(raw) == p.multiplier) {
                year_month_day dates[2];
                const size_t n_dates = dates_of_term(raw - 11 * key, dates);
                for (size_t d = 0; d < n_dates; ++d)
                    for (size_t t = 0; t < n_times; ++t)
                        for (size_t m = 0; m < n_millis; ++m)
                            emit(utc_reading{static_cast<uint16_t>(static_cast<int>(dates[d].year())),
                                             static_cast<uint16_t>(static_cast<unsigned>(dates[d].month())),
                                             static_cast<uint16_t>(static_cast<unsigned>(dates[d].day())),
                                             times[t].hour, times[t].minute, times[t].second,
                                             static_cast<uint16_t>(millis[m])});
            }
            if (step == 0)
                break;
        }
    }
};

} // namespace

bool calendar_valid(const utc_reading &t)
{
    // chrono's day and month keep only 8 bits, so their range comes first.
    return t.year >= kFirstReading.year && t.year <= kLastReading.year && t.month <= 12 && t.day <= 31 &&
           date_of(t).ok() && t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.millisecond <= 999;
}

cipher_params code_params(const utc_reading &t)
{
    const int32_t key = code_key(t.millisecond);
    return {key, carried_multiplier(date_term(t.year, t.month, t.day) + 11 * key),
            time_term(t.hour, t.minute, t.second) + 11 * key};
}

size_t each_reading(const cipher_params &p, size_t max, void (*take)(void *context, size_t i, const utc_reading &r),
                    void *context)
{
    header_readings h;
    if (!h.prepare(p))
        return 0;
    size_t count = 0;
    h.walk(p, h.lowest(), h.highest(), [&](const utc_reading &r) {
        if (count < max)
            take(context, count, r);
        ++count;
    });
    return count;
}

size_t each_reading_within(const cipher_params &p, const utc_reading &from, const utc_reading &to,
                           void (*take)(void *context, size_t i, const utc_reading &r), void *context)
{
    header_readings h;
    if (!h.prepare(p) || reading_order(to) < reading_order(from))
        return 0;
    // A reading's date term is that of its date, and date terms grow with
    // the date: only the raw multipliers whose terms lie between those of
    // from and to can give a reading between them.
    const int32_t lo = date_term(from.year, from.month, from.day) + 11 * h.key;
    const int32_t hi = date_term(to.year, to.month, to.day) + 11 * h.key;
    const uint64_t first = reading_order(from), last = reading_order(to);
    size_t count = 0;
    h.walk(p, lo > h.lowest() ? lo : h.lowest(), hi < h.highest() ? hi : h.highest(), [&](const utc_reading &r) {
        const uint64_t at = reading_order(r);
        if (at >= first && at <= last)
            take(context, count++, r);
    });
    return count;
}

size_t readings_of(const cipher_params &p, utc_reading *out, size_t max, size_t first)
{
    struct window {
        utc_reading *out;
        size_t first;
    } w{out, first};
    // first + max may pass SIZE_MAX only for a max no array can hold.
    const size_t end = max > SIZE_MAX - first ? SIZE_MAX : first + max;
    return each_reading(
        p, end,
        [](void *context, size_t i, const utc_reading &r) {
            auto *c = static_cast<window *>(context);
            if (i >= c->first)
                c->out[i - c->first] = r;
        },
        &w);
}

bool reading_after(const utc_reading &t, int64_t ms, utc_reading *out)
{
    return reading_at(time_of(t) + milliseconds{ms}, out);
}

bool reading_from_unix_ms(int64_t ms, utc_reading *out) { return reading_at(ms_time{milliseconds{ms}}, out); }

int64_t unix_ms_of(const utc_reading &t) { return time_of(t).time_since_epoch().count(); }

civil_field civil_fault(const civil_time &t)
{
    if (t.month < 1 || t.month > 12)
        return civil_field::month;
    // chrono's years end at 32767; a year past that has the leap rule of
    // the year a whole number of 400-year cycles from it.
    const int32_t y = t.year > 32767 ? 2000 + t.year % 400 : t.year;
    if (t.year < 0 || t.day < 1 || t.day > 31 || !year_month_day{year{y}, month{t.month}, day{t.day}}.ok())
        return civil_field::day;
    if (t.hour > 23)
        return civil_field::hour;
    if (t.minute > 59)
        return civil_field::minute;
    if (t.second > 59)
        return civil_field::second;
    if (t.millisecond > 999)
        return civil_field::millisecond;
    return civil_field::none;
}

bool utc_of_civil(const civil_time &t, int32_t offset_minutes, utc_reading *out)
{
    if (t.year < 0)
        return false;
    // chrono's years end at 32767: a later one is counted from the same
    // place as many 400-year cycles (of 146097 days each) earlier.
    const int32_t cycles = t.year > 32767 ? (t.year - 32767 + 399) / 400 : 0;
    const utc_reading local{
        static_cast<uint16_t>(t.year - 400 * cycles), t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
    const ms_time utc = time_of(local) + milliseconds{int64_t{146097} * 86400000 * cycles} - minutes{offset_minutes};
    constexpr ms_time kFirst = sys_days{year_month_day{year{1}, January, day{1}}};
    constexpr ms_time kEnd = sys_days{year_month_day{year{32767}, December, day{31}}} + days{1};
    if (utc < kFirst || utc >= kEnd)
        return false;
    break_down(utc, out);
    return true;
}

} // namespace valdrin
