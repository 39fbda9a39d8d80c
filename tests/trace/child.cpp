// SPDX-License-Identifier: MIT
#include "child.h"

#include <stdexcept>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstring>

// Starts a program with its output on pipes, and lets a caller wait for it, signal it or kill it
// while reader threads drain those pipes. Each thread runs collect, which appends to a stream
// under its lock and wakes waiters through grew. The exit status comes from wait_exit alone, which
// caches it in status_, so the process is reaped once and its pid or handle is not used
// afterwards. The Windows and POSIX halves differ in starting and reaping; the waiting and reading
// functions after them are shared.
extern char **environ;
#endif

namespace trace_test {

// Runs on a reader thread until end of file or a read error, and owns handle, closing it at the
// end. The lock is taken only after the blocking read returns, so a silent child never holds up
// out() or err().
void child::collect(intptr_t handle, stream &into)
{
    char buffer[4096];
    for (;;) {
#ifdef _WIN32
        DWORD n = 0;
        const HANDLE h = reinterpret_cast<HANDLE>(handle);
        if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr) || n == 0)
            break;
#else
        const ssize_t n = read(static_cast<int>(handle), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
#endif
        std::lock_guard<std::mutex> hold(into.lock);
        into.data.append(buffer, static_cast<size_t>(n));
        into.grew.notify_all();
    }
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
    close(static_cast<int>(handle));
#endif
    // Set under the lock so that a waiter cannot test closed, miss the notification and sleep on.
    std::lock_guard<std::mutex> hold(into.lock);
    into.closed = true;
    into.grew.notify_all();
}

#ifdef _WIN32

namespace {

// A command-line argument quoted so that the C runtime reads it back as is.
std::string quote(const std::string &arg)
{
    std::string q = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so a run is held back until the next
        // character is known: one before a letter stays one, one before a quote becomes 2 * 1 + 1
        // = 3.
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q.push_back(c);
    }
    // A trailing run stands before the closing quote, so it is doubled to keep that quote from
    // being escaped.
    q.append(2 * backslashes, '\\');
    q.push_back('"');
    return q;
}

} // namespace

child::child(const std::string &program, const std::vector<std::string> &args, output)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    // Only the child's ends are inherited.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    std::string command = quote(program);
    for (const std::string &a : args) {
        command += ' ';
        command += quote(a);
    }
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = out_write;
    start.hStdError = err_write;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &start, &info);
    // Read before the CloseHandle calls, which may overwrite it.
    const DWORD error = GetLastError();
    // While the parent holds a writing end, ReadFile never reports the end of the pipe and collect
    // would not return.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) + ")");
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    out_reader_ = std::thread([this, out_read] { collect(reinterpret_cast<intptr_t>(out_read), out_); });
    err_reader_ = std::thread([this, err_read] { collect(reinterpret_cast<intptr_t>(err_read), err_); });
}

std::optional<exit_status> child::wait_exit(milliseconds limit)
{
    if (!status_) {
        if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
            return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        status_ = exit_status{static_cast<int>(code), 0};
        CloseHandle(process_);
        process_ = nullptr;
    }
    return status_;
}

child::~child()
{
    if (!status_ && process_ != nullptr) {
        TerminateProcess(process_, 99);
        wait_exit(milliseconds(10000));
    }
    out_reader_.join();
    err_reader_.join();
}

#else

child::child(const std::string &program, const std::vector<std::string> &args, output how)
{
    int out_pipe[2], err_pipe[2];
    // Close-on-exec keeps these descriptors out of the child; the copies dup2 makes on 1 and 2
    // lack the flag and survive.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how == output::closed)
        posix_spawn_file_actions_addclose(&actions, 1);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // The child starts with default signal dispositions and an empty mask,
    // whatever the test has set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The error number is returned, not left in errno, so the cleanup below cannot disturb it.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (error != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    if (how == output::unread) {
        // Kept open because closing it would make the child's writes fail instead of block. No
        // thread will report this stream's end, so closed is set here, or wait() would always time
        // out.
        unread_ = out_pipe[0];
        out_.closed = true;
    } else {
        out_reader_ = std::thread([this, fd = out_pipe[0]] { collect(fd, out_); });
    }
    err_reader_ = std::thread([this, fd = err_pipe[0]] { collect(fd, err_); });
}

// Polls, since waitpid takes no time limit. The process is checked before the clock, so a limit of
// 0 still gets one real check, which running() relies on.
std::optional<exit_status> child::wait_exit(milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
        int raw = 0;
        const pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_) {
            // A child ended by SIGKILL keeps code -1 and gets signal 9.
            exit_status s;
            if (WIFEXITED(raw))
                s.code = WEXITSTATUS(raw);
            if (WIFSIGNALED(raw))
                s.signal = WTERMSIG(raw);
            status_ = s;
            break;
        }
        if (r < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return status_;
}

void child::signal(int sig)
{
    // After reaping, the pid may belong to another process.
    if (!status_)
        kill(pid_, sig);
}

child::~child()
{
    // The kill must precede the joins: the readers finish only when the writing ends are closed.
    if (!status_) {
        kill(pid_, SIGKILL);
        wait_exit(milliseconds(10000));
    }
    if (unread_ >= 0)
        close(unread_);
    if (out_reader_.joinable())
        out_reader_.join();
    err_reader_.join();
}

#endif

bool child::running() { return !wait_exit(milliseconds(0)).has_value(); }

// One deadline covers the exit and both streams: if the exit takes 700 of 1000 ms, 300 remain for
// the streams. Exit alone is not enough, as bytes may still be in the pipes.
std::optional<exit_status> child::wait(milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto status = wait_exit(limit);
    if (!status)
        return std::nullopt;
    for (stream *s : {&out_, &err_}) {
        std::unique_lock<std::mutex> hold(s->lock);
        if (!s->grew.wait_until(hold, deadline, [&] { return s->closed; }))
            return std::nullopt;
    }
    return status;
}

std::string child::out() const
{
    std::lock_guard<std::mutex> hold(out_.lock);
    return out_.data;
}

std::string child::err() const
{
    std::lock_guard<std::mutex> hold(err_.lock);
    return err_.data;
}

bool child::wait_out(size_t n, milliseconds limit) const
{
    std::unique_lock<std::mutex> hold(out_.lock);
    // Closing also ends the wait, so the size is tested again: 4 bytes at closing with n = 10
    // gives false.
    return out_.grew.wait_for(hold, limit, [&] { return out_.data.size() >= n || out_.closed; }) &&
           out_.data.size() >= n;
}

} // namespace trace_test
