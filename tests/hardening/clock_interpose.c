/* SPDX-License-Identifier: MIT */
/* Clocks that misbehave, put in front of the C library's: a program that
 * defines clock_gettime itself (and exports it), or that is started with
 * this file's shared object in LD_PRELOAD, has every call of the process
 * reach this one, the shared library's included.
 *
 * VALDRIN_TEST_CLOCK=UTC[:MONOTONIC] picks the faults; without it, or for any
 * other clock, the calls go to the C library.
 *   UTC (CLOCK_REALTIME):
 *     real     the real time
 *     stand    one reading for ever, 2024-05-17T13:45:30.100Z
 *     seconds  the real time cut to whole seconds
 *     back     runs back over 13:45:30.511 .. .256 of that day, again and again
 *     fail     no reading: clock_gettime fails
 *     at=S     S seconds since 1970 for ever (any 64-bit count, signed)
 *   MONOTONIC (CLOCK_MONOTONIC), the real one when not given:
 *     real     the real one
 *     stand    one reading for ever
 *     back     runs back as fast as the real one runs forward
 *     fail     no reading: clock_gettime fails */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*clock_gettime_fn)(clockid_t, struct timespec *);

enum fault { fault_real, fault_stand, fault_seconds, fault_back, fault_fail, fault_at };

static clock_gettime_fn real_fn;
static enum fault utc_fault = fault_real, monotonic_fault = fault_real;
static long long utc_at;
static pthread_once_t once = PTHREAD_ONCE_INIT;

static enum fault fault_named(const char *s, size_t n)
{
    static const struct {
        const char *name;
        enum fault fault;
    } names[] = {{"real", fault_real},
                 {"stand", fault_stand},
                 {"seconds", fault_seconds},
                 {"back", fault_back},
                 {"fail", fault_fail}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strlen(names[i].name) == n && memcmp(names[i].name, s, n) == 0)
            return names[i].fault;
    if (n > 3 && memcmp(s, "at=", 3) == 0) {
        utc_at = strtoll(s + 3, NULL, 10);
        return fault_at;
    }
    return fault_real;
}

/* Read once: the environment of a process does not change under its clock. */
static void set_up(void)
{
    /* dlsym hands out functions as object pointers. */
    void *sym = dlsym(RTLD_NEXT, "clock_gettime");
    memcpy(&real_fn, &sym, sizeof real_fn);
    const char *mode = getenv("VALDRIN_TEST_CLOCK");
    if (mode == NULL)
        return;
    const char *colon = strchr(mode, ':');
    utc_fault = fault_named(mode, colon == NULL ? strlen(mode) : (size_t)(colon - mode));
    if (colon != NULL) {
        monotonic_fault = fault_named(colon + 1, strlen(colon + 1));
        if (monotonic_fault == fault_seconds || monotonic_fault == fault_at)
            monotonic_fault = fault_real;
    }
}

static int fail(void)
{
    errno = EINVAL;
    return -1;
}

static int realtime(struct timespec *ts)
{
    const time_t base = 1715953530; /* 2024-05-17T13:45:30Z */
    struct timespec now;
    switch (utc_fault) {
    case fault_stand:
        ts->tv_sec = base;
        ts->tv_nsec = 100 * 1000000L;
        return 0;
    case fault_seconds:
        if (real_fn(CLOCK_REALTIME, ts) != 0)
            return -1;
        ts->tv_nsec = 0;
        return 0;
    case fault_back: {
        if (real_fn(CLOCK_MONOTONIC, &now) != 0)
            return -1;
        const long elapsed_ms = (long)(now.tv_sec % 1000000) * 1000 + now.tv_nsec / 1000000;
        ts->tv_sec = base;
        ts->tv_nsec = (511 - elapsed_ms % 256) * 1000000L;
        return 0;
    }
    case fault_fail: return fail();
    case fault_at:
        ts->tv_sec = (time_t)utc_at;
        ts->tv_nsec = 0;
        return 0;
    default: return real_fn(CLOCK_REALTIME, ts);
    }
}

static int monotonic(struct timespec *ts)
{
    struct timespec now;
    switch (monotonic_fault) {
    case fault_stand:
        ts->tv_sec = 1000;
        ts->tv_nsec = 0;
        return 0;
    case fault_back:
        /* From 10^6 s down: the real clock's distance from that, mirrored. */
        if (real_fn(CLOCK_MONOTONIC, &now) != 0)
            return -1;
        ts->tv_sec = 2000000 - (now.tv_sec % 1000000) - 1;
        ts->tv_nsec = 999999999L - now.tv_nsec;
        return 0;
    case fault_fail: return fail();
    default: return real_fn(CLOCK_MONOTONIC, ts);
    }
}

/* Visible whatever the build's default: the point is to be found first. */
__attribute__((visibility("default"))) int clock_gettime(clockid_t id, struct timespec *ts)
{
    pthread_once(&once, set_up);
    if (id == CLOCK_REALTIME)
        return realtime(ts);
    if (id == CLOCK_MONOTONIC)
        return monotonic(ts);
    return real_fn(id, ts);
}
