/* SPDX-License-Identifier: MIT */
/* Loaded before the tool (LD_PRELOAD): reads of standard input give the
 * first READ_ERROR_AFTER bytes, then fail with EIO, as a disk or a pipe's
 * writer can fail part-way through a line. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

ssize_t read(int fd, void *buf, size_t n)
{
    static ssize_t (*real_read)(int, void *, size_t);
    static long left = -1;
    if (real_read == NULL)
        real_read = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    if (fd != 0)
        return real_read(fd, buf, n);
    if (left < 0) {
        const char *after = getenv("READ_ERROR_AFTER");
        left = after != NULL ? atol(after) : 0;
    }
    if (left == 0) {
        errno = EIO;
        return -1;
    }
    if ((long)n > left)
        n = (size_t)left;
    const ssize_t r = real_read(fd, buf, n);
    if (r > 0)
        left -= r;
    return r;
}
