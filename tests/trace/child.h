// SPDX-License-Identifier: MIT
// A program run as a separate process, its standard output and standard
// error collected as they arrive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace trace_test {

using std::chrono::milliseconds;

struct exit_status {
    int code = -1;  // the exit code, when it exited
    int signal = 0; // the signal that ended it (POSIX), else 0
};

class child {
public:
    // What becomes of the program's standard output (POSIX; on Windows it
    // is always collected): collected, closed, or a pipe that nobody reads,
    // so that its writes block once the pipe is full. Only collected output
    // shows in out().
    enum class output { collected, closed, unread };

    // Starts program with args; throws std::runtime_error when it cannot.
    child(const std::string &program, const std::vector<std::string> &args, output how = output::collected);
    ~child(); // kills it if it still runs
    child(const child &) = delete;
    child &operator=(const child &) = delete;

    // What it has written so far.
    std::string out() const;
    std::string err() const;

    // Waits until its standard output holds at least n bytes; false when the
    // time runs out first or it closes its output before.
    bool wait_out(size_t n, milliseconds limit) const;

    // Waits for it to end and for all it wrote to arrive; nullopt when the
    // time runs out first.
    std::optional<exit_status> wait(milliseconds limit);

    // Whether it still runs.
    bool running();

#ifndef _WIN32
    // Sends it a signal.
    void signal(int sig);
#endif

private:
    struct stream {
        mutable std::mutex lock;
        mutable std::condition_variable grew;
        std::string data;
        bool closed = false;
    };
    void collect(intptr_t handle, stream &into);
    std::optional<exit_status> wait_exit(milliseconds limit);

    stream out_, err_;
    std::thread out_reader_, err_reader_;
    std::optional<exit_status> status_;
    int unread_ = -1; // the reading end of an unread output, held open
#ifdef _WIN32
    void *process_ = nullptr;
#else
    int pid_ = -1;
#endif
};

} // namespace trace_test
