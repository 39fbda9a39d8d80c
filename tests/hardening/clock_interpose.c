/* SPDX-License-Identifier: MIT */
/* A UTC clock that misbehaves, put in front of the C library's: the
 * executable defines clock_gettime, so the shared library's calls reach this
 * one. VALDRIN_TEST_CLOCK picks the fault:
 *   stand    one reading for ever, 2024-05-17T13:45:30.100Z
 *   seconds  the real time cut to whole seconds
 *   back     a clock that runs back over 13:45:30.511 .. .256 again and again
 * Any other clock, the monotonic one included, is the real one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec *);

static int real_clock_gettime(clockid_t id, struct timespec *ts)
{
    static clock_gettime_fn real;
    if (real == NULL) {
        /* dlsym hands out functions as object pointers. */
        void *sym = dlsym(RTLD_NEXT, "clock_gettime");
        memcpy(&real, &sym, sizeof real);
    }
    return real(id, ts);
}

int clock_gettime(clockid_t id, struct timespec *ts)
{
    const char *mode = getenv("VALDRIN_TEST_CLOCK");
    if (id != CLOCK_REALTIME || mode == NULL)
        return real_clock_gettime(id, ts);
    const time_t base = 1715953530; /* 2024-05-17T13:45:30Z */
    if (strcmp(mode, "stand") == 0) {
        ts->tv_sec = base;
        ts->tv_nsec = 100 * 1000000L;
        return 0;
    }
    struct timespec now;
    if (real_clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return -1;
    if (strcmp(mode, "seconds") == 0) {
        if (real_clock_gettime(CLOCK_REALTIME, ts) != 0)
            return -1;
        ts->tv_nsec = 0;
        return 0;
    }
    if (strcmp(mode, "back") == 0) {
        const long elapsed_ms = (long)(now.tv_sec % 1000000) * 1000 + now.tv_nsec / 1000000;
        ts->tv_sec = base;
        ts->tv_nsec = (511 - elapsed_ms % 256) * 1000000L;
        return 0;
    }
    return real_clock_gettime(id, ts);
}
