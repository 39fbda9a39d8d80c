// The platform clock reads UTC, whatever the local time zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "clock.h"

using namespace valdrin;

namespace {

// The reading is the calendar of time() in UTC, to the second: read both
// twice around it and accept either second.
TEST(Clock, ReadsUtc)
{
    const char *zones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30", "<+14>-14", "<-12>12"};
    const char *saved = std::getenv("TZ");
    const std::string saved_tz = saved != nullptr ? saved : "";
    for (const char *zone : zones) {
        setenv("TZ", zone, 1);
        tzset();
        for (int round = 0; round < 50; ++round) {
            const time_t before = time(nullptr);
            utc_reading now{};
            ASSERT_TRUE(read_utc_clock(nullptr, &now));
            const time_t after = time(nullptr);
            bool matched = false;
            for (time_t t = before; t <= after && !matched; ++t) {
                std::tm u;
                ASSERT_NE(gmtime_r(&t, &u), nullptr);
                matched = now.year == u.tm_year + 1900 && now.month == u.tm_mon + 1 && now.day == u.tm_mday &&
                          now.hour == u.tm_hour && now.minute == u.tm_min &&
                          now.second == (u.tm_sec > 59 ? 59 : u.tm_sec);
            }
            EXPECT_TRUE(matched) << zone << ": " << now.year << '-' << now.month << '-' << now.day << ' '
                                 << now.hour << ':' << now.minute << ':' << now.second;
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
