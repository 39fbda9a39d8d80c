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

bool read_utc_clock(void *, utc_reading *now)
{
    timespec ts;
    tm cal;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || gmtime_r(&ts.tv_sec, &cal) == nullptr)
        return false;
    const long year = cal.tm_year + 1900L;
    if (year < 0 || year > 65535)
        return false;
    *now = {static_cast<uint16_t>(year),
            static_cast<uint16_t>(cal.tm_mon + 1),
            static_cast<uint16_t>(cal.tm_mday),
            static_cast<uint16_t>(cal.tm_hour),
            static_cast<uint16_t>(cal.tm_min),
            // A leap second reads as the second before it.
            static_cast<uint16_t>(cal.tm_sec > 59 ? 59 : cal.tm_sec),
            static_cast<uint16_t>(ts.tv_nsec / 1000000)};
    return true;
}

#endif

} // namespace valdrin
