// SPDX-License-Identifier: MIT
#include "clock.h"

#ifdef _WIN32
#  include <windows.h>
#elif defined(__EMSCRIPTEN__)
#  include <wasi/api.h>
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

int64_t read_monotonic_ms(void *) { return static_cast<int64_t>(GetTickCount64()); }

#elif defined(__EMSCRIPTEN__)

// The host's clocks as WASI gives them, 64-bit nanoseconds, which hold every
// instant from 1970 to 2554. Through clock_gettime they would pass a time_t,
// which this emscripten makes 32 bits: its seconds run out on 19 January
// 2038.
namespace {
int64_t wasi_clock_ms(__wasi_clockid_t clock)
{
    __wasi_timestamp_t ns = 0;
    if (__wasi_clock_time_get(clock, 1000000, &ns) != __WASI_ERRNO_SUCCESS)
        return -1;
    return static_cast<int64_t>(ns / 1000000);
}
} // namespace

bool read_utc_clock(void *, utc_reading *now)
{
    const int64_t ms = wasi_clock_ms(__WASI_CLOCKID_REALTIME);
    return ms >= 0 && reading_from_unix_ms(ms, now);
}

int64_t read_monotonic_ms(void *) { return wasi_clock_ms(__WASI_CLOCKID_MONOTONIC); }

#else

// The most seconds whose milliseconds fit in 64 bits.
constexpr int64_t kSecondsMax = INT64_MAX / 1000 - 1;

// The C library's gmtime_r would break the time down too, but its first call
// in a process loads the time zone, allocating, and every call takes a
// process-wide lock.
bool read_utc_clock(void *, utc_reading *now)
{
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return false;
    // Seconds past what milliseconds in 64 bits hold lie far outside the
    // readings anyway; they are refused before they are multiplied. time_t
    // has 32 bits on some targets, hence the widening first.
    const int64_t seconds = ts.tv_sec;
    if (seconds > kSecondsMax || seconds < -kSecondsMax)
        return false;
    return reading_from_unix_ms(seconds * 1000 + ts.tv_nsec / 1000000, now);
}

int64_t read_monotonic_ms(void *)
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return -1;
    const int64_t seconds = ts.tv_sec;
    if (seconds < 0 || seconds > kSecondsMax)
        return -1;
    return seconds * 1000 + ts.tv_nsec / 1000000;
}

#endif

} // namespace valdrin
