// SPDX-License-Identifier: MIT
// The platform clock reads UTC, whatever the local time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "clock.h"

using namespace valdrin;

namespace {

// The real-time clock's whole seconds. time() reads the coarse clock, which
// may lag a reading by a tick, so the bounds are read the way the clock is.
time_t realtime_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

// The reading is the calendar of the real-time clock in UTC, to the second:
// read it around the reading and accept any second between.
TEST(Clock, ReadsUtc)
{
    const char *zones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30", "<+14>-14", "<-12>12"};
    const char *saved = std::getenv("TZ");
    const std::string saved_tz = saved != nullptr ? saved : "";
    for (const char *zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (int round = 0; round < 50; ++round) {
            const time_t before = realtime_seconds();
            utc_reading now{};
            ASSERT_TRUE(read_utc_clock(nullptr, &now));
            const time_t after = realtime_seconds();
            bool matched = false;
            for (time_t t = before; t <= after && !matched; ++t) {
                std::tm u;
                ASSERT_NE(gmtime_r(&t, &u), nullptr);
                matched = now.year == u.tm_year + 1900 && now.month == u.tm_mon + 1 && now.day == u.tm_mday &&
                          now.hour == u.tm_hour && now.minute == u.tm_min &&
                          now.second == (u.tm_sec > 59 ? 59 : u.tm_sec);
            }
            EXPECT_TRUE(matched) << zone << ": " << now.year << '-' << now.month << '-' << now.day << ' ' << now.hour
                                 << ':' << now.minute << ':' << now.second;
            EXPECT_LE(now.millisecond, 999);
            EXPECT_TRUE(calendar_valid(now));
        }
    }
    if (saved != nullptr)
        setenv("TZ", saved_tz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
