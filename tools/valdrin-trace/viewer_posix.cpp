// SPDX-License-Identifier: MIT
// The viewer's side of the trace socket: take the name, print what arrives,
// remove the socket when stopped.
#include "viewer.h"

#ifndef _WIN32

#  include <fcntl.h>
#  include <poll.h>
#  include <signal.h>
#  include <sys/file.h>
#  include <sys/socket.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>
#  include <vector>

#  include "trace_socket.h"

namespace valdrin_trace {

using namespace valdrin;

namespace {

volatile sig_atomic_t g_stop_signal = 0;
// While a line is written, a stop signal also puts /dev/null in place of
// standard output: a write that had not yet started when the signal came
// then ends at once instead of waiting for a reader that may never come (a
// write already waiting is interrupted by the signal itself).
volatile sig_atomic_t g_writing = 0;
int g_null = -1;

void on_stop(int sig)
{
    g_stop_signal = sig;
    if (g_writing != 0 && g_null >= 0) {
        const int saved = errno;
        dup2(g_null, 1);
        errno = saved;
    }
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Room for the channel's 255 bytes; a longer datagram makes it grow.
constexpr size_t kReceiveStart = 4096;

// What answers on the socket file at path.
enum class peer { none, viewer, other_kind, unknown };

peer who_answers(const char *path, int *cause)
{
    *cause = 0;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *cause = errno;
        return peer::unknown;
    }
    const sockaddr_un addr = trace_address(path);
    const int r = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    const int error = errno;
    close(fd);
    if (r == 0)
        return peer::viewer;
    // Refused: no socket is bound to that file any more. A bound socket of
    // another type (a listening stream socket) answers EPROTOTYPE: live.
    if (error == ECONNREFUSED)
        return peer::none;
    if (error == EPROTOTYPE)
        return peer::other_kind;
    *cause = error;
    return peer::unknown;
}

// The name is held for the viewer's whole life by an exclusive lock on a file
// beside the socket, so two viewers starting at once cannot both replace a
// stale socket. The lock file stays: removing it would let a third viewer
// lock a new file while the second still holds the old one.
int take_name(const trace_location &where)
{
    const int lock = open(where.lock, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        complain("cannot open %s: %s", where.lock, std::strerror(errno));
        return -1;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            complain("another trace viewer is already running on '%s'", where.socket);
        else
            complain("cannot lock %s: %s", where.lock, std::strerror(errno));
        close(lock);
        return -1;
    }
    struct stat st;
    if (lstat(where.socket, &st) == 0) {
        if (!own_socket(where.socket)) {
            complain("'%s' is in the way: it is not a socket of yours", where.socket);
            close(lock);
            return -1;
        }
        int cause;
        switch (who_answers(where.socket, &cause)) {
        case peer::none: break;
        case peer::viewer:
            complain("another trace viewer is already running on '%s'", where.socket);
            close(lock);
            return -1;
        case peer::other_kind:
            complain("'%s' is in the way: a program listens on it with a socket of another type", where.socket);
            close(lock);
            return -1;
        case peer::unknown:
            complain("cannot tell whether '%s' is in use: %s", where.socket, std::strerror(cause));
            close(lock);
            return -1;
        }
        // Left by a viewer that could not clean up; nobody answers on it.
        if (unlink(where.socket) != 0 && errno != ENOENT) {
            complain("cannot remove the stale socket '%s': %s", where.socket, std::strerror(errno));
            close(lock);
            return -1;
        }
    }
    return lock;
}

// Writes a line on standard output with the stop signals let through, so
// that a reader that stops reading cannot keep the viewer from stopping.
// False on a write error, with errno; true when written or stopped.
bool write_line(const std::string &line, const sigset_t &wait_mask)
{
    sigset_t blocked;
    g_writing = 1;
    sigprocmask(SIG_SETMASK, &wait_mask, &blocked);
    const char *p = line.data();
    size_t left = line.size();
    bool ok = true;
    while (left > 0 && g_stop_signal == 0) {
        const ssize_t n = write(1, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    const int saved = errno;
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    g_writing = 0;
    errno = saved;
    return ok;
}

// Prints every datagram until a stop signal arrives. The stop signals are
// blocked everywhere but inside ppoll and the writes, so one cannot slip in
// between the check and the wait.
int receive(int fd, const sigset_t &wait_mask, view how)
{
    pollfd p{fd, POLLIN, 0};
    std::vector<unsigned char> data(kReceiveStart);
    while (g_stop_signal == 0) {
        if (ppoll(&p, 1, nullptr, &wait_mask) < 0) {
            if (errno == EINTR)
                continue;
            complain("waiting for messages: %s", std::strerror(errno));
            return 1;
        }
        // The next datagram's real size (MSG_TRUNC on a peek), so that the
        // buffer holds all of it and a long one is neither cut nor counted
        // short.
        const ssize_t waiting = recv(fd, data.data(), 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        if (waiting > 0 && static_cast<size_t>(waiting) > data.size())
            data.resize(static_cast<size_t>(waiting));
        const ssize_t n = recv(fd, data.data(), data.size(), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            complain("receiving: %s", std::strerror(errno));
            return 1;
        }
        if (!write_line(message_line(data.data(), static_cast<size_t>(n), how), wait_mask)) {
            complain("cannot write to standard output: %s", std::strerror(errno));
            return 1;
        }
    }
    return 0;
}

} // namespace

bool standard_descriptors_open(bool *output_was_closed)
{
    *output_was_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free descriptor, which is this one: the
        // lower ones are open by now.
        const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held != fd) {
            if (held >= 0)
                close(held);
            return false;
        }
        if (fd == 1)
            *output_was_closed = true;
    }
    return true;
}

int run_viewer(view how)
{
    trace_location where;
    if (const char *problem = locate_trace(where)) {
        complain("%s: the viewer's socket lives in the user's runtime directory", problem);
        return 1;
    }
    int cause;
    if (const char *problem = private_dir_problem(where.runtime_dir, &cause)) {
        complain("XDG_RUNTIME_DIR '%s' %s%s%s", where.runtime_dir, problem, cause != 0 ? ": " : "",
                 cause != 0 ? std::strerror(cause) : "");
        return 1;
    }
    if (mkdir(where.dir, 0700) != 0 && errno != EEXIST) {
        complain("cannot create '%s': %s", where.dir, std::strerror(errno));
        return 1;
    }
    if (const char *problem = private_dir_problem(where.dir, &cause)) {
        complain("'%s' %s%s%s", where.dir, problem, cause != 0 ? ": " : "", cause != 0 ? std::strerror(cause) : "");
        return 1;
    }

    // From here on a stop signal only sets the flag, and the socket is
    // removed before the viewer ends.
    sigset_t stop_set, wait_mask;
    sigemptyset(&stop_set);
    for (int sig : kStopSignals)
        sigaddset(&stop_set, sig);
    sigprocmask(SIG_BLOCK, &stop_set, &wait_mask);
    g_null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // No SA_RESTART: a stop signal interrupts a write that waits.
    struct sigaction act { };
    act.sa_handler = on_stop;
    sigemptyset(&act.sa_mask);
    for (int sig : kStopSignals)
        sigaction(sig, &act, nullptr);
    signal(SIGPIPE, SIG_IGN);

    const int lock = take_name(where);
    if (lock < 0)
        return 1;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = trace_address(where.socket);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        complain("cannot listen on '%s': %s", where.socket, std::strerror(errno));
        return 1;
    }
    // The directory already keeps others out; the socket says so too.
    chmod(where.socket, 0600);
    struct stat bound;
    const bool have_bound = lstat(where.socket, &bound) == 0;

    const int status = receive(fd, wait_mask, how);

    struct stat now;
    if (have_bound && lstat(where.socket, &now) == 0 && now.st_ino == bound.st_ino && now.st_dev == bound.st_dev)
        unlink(where.socket);
    close(fd);
    close(lock);

    // Ended by a signal: end the way that signal ends a program, so that the
    // shell and a parent see it.
    if (const int sig = g_stop_signal) {
        signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(sig);
    }
    return status;
}

} // namespace valdrin_trace

#endif
