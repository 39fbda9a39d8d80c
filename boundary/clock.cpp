#include "clock.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <ctime>
#endif

namespace valdrin {

#ifdef _WIN32

bool read_utc_clock(void *, utc_reading *now)
{
    SYSTEMTIME st;
    GetSystemTime(&st);
    *now = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
    return true;
}

#else

namespace {

// The Gregorian date of a day counted from 1 January 1970, by whole 400-year
// eras of 146097 days. The C library's gmtime_r would do, but its first call
// in a process loads the time zone, allocating, and every call takes a
// process-wide lock.
void civil_from_days(int64_t days, int64_t *year, unsigned *month, unsigned *day)
{
    days += 719468; // from 1 March of the year 0
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);                // 0..146096
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365; // 0..399
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);              // from 1 March
    const unsigned mp = (5 * doy + 2) / 153;                                    // 0 = March
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int64_t>(yoe) + era * 400 + (*month <= 2);
}

} // namespace

bool read_utc_clock(void *, utc_reading *now)
{
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return false;
    // POSIX time counts every day as 86400 seconds.
    const int64_t seconds = ts.tv_sec;
    const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const auto of_day = static_cast<unsigned>(seconds - days * 86400);
    int64_t year;
    unsigned month, day;
    civil_from_days(days, &year, &month, &day);
    if (year < 0 || year > 65535)
        return false;
    *now = {static_cast<uint16_t>(year),
            static_cast<uint16_t>(month),
            static_cast<uint16_t>(day),
            static_cast<uint16_t>(of_day / 3600),
            static_cast<uint16_t>(of_day / 60 % 60),
            static_cast<uint16_t>(of_day % 60),
            static_cast<uint16_t>(ts.tv_nsec / 1000000)};
    return true;
}

#endif

} // namespace valdrin
