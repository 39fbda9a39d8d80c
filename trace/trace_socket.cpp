// SPDX-License-Identifier: MIT
#include "trace_socket.h"

#ifndef _WIN32

#  include <sys/socket.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <climits>
#  include <cstdio>
#  include <cstdlib>
#  include <cstring>

#  include "trace.h"

namespace valdrin {
namespace {

// The file name part that stands for the window: class and title joined by
// '-', with any character that does not belong in a file name replaced by '_'.
void window_name(char *out, size_t out_size)
{
    std::snprintf(out, out_size, "%s-%s", kTraceClass, kTraceTitle);
    for (char *c = out; *c != '\0'; ++c) {
        const bool keep = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                          *c == ' ' || *c == '-' || *c == '_' || *c == '.';
        if (!keep)
            *c = '_';
    }
}

// Writes the formatted path into out; false when it does not fit.
template <typename... Args> bool path_into(char (&out)[kTracePathSize], const char *format, Args... args)
{
    const int n = std::snprintf(out, sizeof out, format, args...);
    return n >= 0 && static_cast<size_t>(n) < sizeof out;
}

// Copies an absolute path without the parts that name nothing: repeated
// slashes, "." components and a trailing slash. "link/" and "link/." name
// what the link points to, where "link" names the link itself; written
// without them, the path is checked as the link it goes through.
bool tidy_path(char (&out)[kTracePathSize], const char *path)
{
    size_t n = 0;
    for (const char *p = path; *p != '\0';) {
        while (*p == '/')
            ++p;
        const char *end = p;
        while (*end != '\0' && *end != '/')
            ++end;
        const size_t part = static_cast<size_t>(end - p);
        if (part == 0 || (part == 1 && *p == '.')) {
            p = end;
            continue;
        }
        if (n + 1 + part >= sizeof out)
            return false;
        out[n++] = '/';
        std::memcpy(out + n, p, part);
        n += part;
        p = end;
    }
    if (n == 0)
        out[n++] = '/';
    out[n] = '\0';
    return true;
}

} // namespace

const char *locate_trace(trace_location &where)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0')
        return "XDG_RUNTIME_DIR is not set";
    if (runtime[0] != '/')
        return "XDG_RUNTIME_DIR is not an absolute path";
    char name[sizeof kTraceClass + sizeof kTraceTitle];
    window_name(name, sizeof name);
    char tidy[kTracePathSize];
    if (!tidy_path(tidy, runtime))
        return "XDG_RUNTIME_DIR is too long for a socket address";
    runtime = tidy;
    if (!path_into(where.runtime_dir, "%s", runtime) || !path_into(where.dir, "%s/valdrin-trace", runtime) ||
        !path_into(where.socket, "%s/%s.sock", where.dir, name) ||
        !path_into(where.lock, "%s/%s.lock", where.dir, name))
        return "XDG_RUNTIME_DIR is too long for a socket address";
    return nullptr;
}

const char *private_dir_problem(const char *path, int *cause)
{
    if (cause != nullptr)
        *cause = 0;
    // The system's reason, for a check that could not be made.
    const auto unchecked = [cause] {
        if (cause != nullptr)
            *cause = errno;
        return "cannot be checked";
    };
    // A symbolic link anywhere on the way makes the real path differ; so
    // does "..". A path that cannot be resolved cannot be trusted either.
    char real[PATH_MAX];
    if (realpath(path, real) == nullptr) {
        if (errno == ENOENT)
            return "does not exist";
        return unchecked();
    }
    if (std::strcmp(real, path) != 0)
        return "is reached through a symbolic link or '..' (it is not its own real path)";
    struct stat st;
    if (lstat(path, &st) != 0)
        return unchecked();
    if (!S_ISDIR(st.st_mode))
        return "is not a directory";
    if (st.st_uid != geteuid())
        return "is owned by another user";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return "may be entered by other users (its mode must be 0700)";
    return nullptr;
}

bool own_socket(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid();
}

sockaddr_un trace_address(const char *path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t n = strnlen(path, sizeof addr.sun_path - 1);
    std::memcpy(addr.sun_path, path, n);
    return addr;
}

} // namespace valdrin

#endif
