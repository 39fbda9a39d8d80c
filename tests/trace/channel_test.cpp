// SPDX-License-Identifier: MIT
// The trace channel against an in-process receiver bound where the viewer
// listens: the exact datagrams sent, and when nothing may be sent.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime_dir.h"
#include "support.h"
#include "trace.h"
#include "trace_cases.h"
#include "trace_socket.h"

using namespace trace_test;
using valdrin::kTraceAnnounced;

namespace {

// Stands in for the viewer: a datagram socket bound at path, its directory
// created private first when missing.
class receiver {
public:
    explicit receiver(const std::string &path) : path_(path)
    {
        const std::string dir = path.substr(0, path.rfind('/'));
        mkdir(dir.c_str(), 0700);
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof addr.sun_path)
            throw std::runtime_error("cannot make a socket for " + path);
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        if (bind(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot bind " + path + ": " + std::strerror(errno));
    }
    ~receiver()
    {
        close(fd_);
        unlink(path_.c_str());
    }
    receiver(const receiver &) = delete;
    receiver &operator=(const receiver &) = delete;

    struct datagram {
        size_t size; // as sent, even when longer than the bytes kept
        std::string bytes;
    };

    // The next queued datagram, or nullopt when none is queued. A Unix
    // datagram is queued by the time sendto returns, so there is no waiting.
    std::optional<datagram> take(bool wait = false)
    {
        char data[65536];
        const ssize_t n = recv(fd_, data, sizeof data, MSG_TRUNC | (wait ? 0 : MSG_DONTWAIT));
        if (n < 0)
            return std::nullopt;
        const size_t size = static_cast<size_t>(n);
        return datagram{size, std::string(data, std::min(size, sizeof data))};
    }

    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
};

void expect_nothing(receiver &r, const std::string &what)
{
    const auto got = r.take();
    EXPECT_FALSE(got.has_value()) << what << ": a datagram of " << got->size << " bytes arrived";
}

void expect_message(receiver &r, const std::string &text, const std::string &what)
{
    const auto got = r.take();
    ASSERT_TRUE(got.has_value()) << what << ": nothing arrived";
    EXPECT_EQ(got->size, kTraceAnnounced) << what;
    EXPECT_EQ(got->bytes, announced_bytes(text)) << what;
}

TEST(TraceChannel, EveryCaseSendsItsTextIn255Bytes)
{
    runtime_dir dir;
    receiver r(dir.socket());
    for (const trace_case &c : trace_cases()) {
        c.send();
        if (c.text)
            expect_message(r, *c.text, c.name);
        else
            expect_nothing(r, c.name);
    }
}

// Generated texts of every length up to well past the buffer, every byte
// 1..255: the first 259 are formatted, the first 255 of those arrive, zeros
// follow a shorter text.
TEST(TraceChannel, GeneratedTextsArriveCutAndPadded)
{
    VALDRIN_SEEDED_RNG(rng);
    runtime_dir dir;
    receiver r(dir.socket());
    for (int i = 0; i < 3000; ++i) {
        const size_t length = rng() % 600;
        std::string text;
        std::wstring wide;
        std::string wide_expected;
        bool wide_ended = false;
        for (size_t j = 0; j < length; ++j) {
            text.push_back(static_cast<char>(1 + rng() % 255));
            // Mostly 1..255, now and then a character above that ends it.
            const unsigned w = rng() % 64 == 0 ? 256 + static_cast<unsigned>(rng() % 0xfe00)
                                               : 1 + static_cast<unsigned>(rng() % 255);
            wide.push_back(static_cast<wchar_t>(w));
            wide_ended = wide_ended || w > 255;
            if (!wide_ended)
                wide_expected.push_back(static_cast<char>(w));
        }
        valdrin::send_trace_text(text.c_str());
        expect_message(r, text, "text #" + std::to_string(i));
        valdrin::send_trace_wide(wide.c_str());
        expect_message(r, wide_expected, "wide #" + std::to_string(i));
        if (HasFailure())
            return;
    }
}

// The receiver is found anew for every message: none yet, then one, then
// another one in its place.
TEST(TraceChannel, LooksTheReceiverUpForEveryMessage)
{
    runtime_dir dir;
    valdrin::send_trace_text("before");
    {
        receiver first(dir.socket());
        valdrin::send_trace_text("to the first");
        expect_message(first, "to the first", "first receiver");
    }
    valdrin::send_trace_text("between");
    receiver second(dir.socket());
    valdrin::send_trace_text("to the second");
    expect_message(second, "to the second", "second receiver");
    expect_nothing(second, "second receiver, nothing more");
}

// A receiver is only trusted when the runtime directory, valdrin-trace/ and
// the socket are this user's own and closed to others. Each fault leaves a
// live receiver that must get nothing.
TEST(TraceChannel, SendsNothingToAnUntrustedReceiver)
{
    struct fault {
        const char *name;
        bool needs_root;
        std::function<void(runtime_dir &, const std::string &other)> make;
    };
    const std::vector<fault> faults = {
        {"runtime directory open to others (0755)", false,
         [](runtime_dir &d, const std::string &) { chmod(d.path().c_str(), 0755); }},
        {"runtime directory open to its group (0770)", false,
         [](runtime_dir &d, const std::string &) { chmod(d.path().c_str(), 0770); }},
        {"runtime directory only searchable by others (0701)", false,
         [](runtime_dir &d, const std::string &) { chmod(d.path().c_str(), 0701); }},
        {"valdrin-trace/ open to others (0755)", false,
         [](runtime_dir &d, const std::string &) { chmod(d.trace_dir().c_str(), 0755); }},
        {"XDG_RUNTIME_DIR unset", false, [](runtime_dir &, const std::string &) { unsetenv("XDG_RUNTIME_DIR"); }},
        {"XDG_RUNTIME_DIR empty", false, [](runtime_dir &, const std::string &) { setenv("XDG_RUNTIME_DIR", "", 1); }},
        {"XDG_RUNTIME_DIR relative, naming the receiver's directory", false,
         [](runtime_dir &d, const std::string &) {
             const size_t slash = d.path().rfind('/');
             ASSERT_EQ(chdir(d.path().substr(0, slash).c_str()), 0);
             setenv("XDG_RUNTIME_DIR", d.path().substr(slash + 1).c_str(), 1);
         }},
        {"XDG_RUNTIME_DIR a link to the receiver's runtime directory", false,
         [](runtime_dir &d, const std::string &other) {
             ASSERT_EQ(symlink(d.path().c_str(), (other + "/link").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", (other + "/link").c_str(), 1);
         }},
        {"XDG_RUNTIME_DIR a link with a trailing slash", false,
         [](runtime_dir &d, const std::string &other) {
             ASSERT_EQ(symlink(d.path().c_str(), (other + "/link").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", (other + "/link/").c_str(), 1);
         }},
        {"XDG_RUNTIME_DIR a link followed by /.", false,
         [](runtime_dir &d, const std::string &other) {
             ASSERT_EQ(symlink(d.path().c_str(), (other + "/link").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", (other + "/link/.").c_str(), 1);
         }},
        {"XDG_RUNTIME_DIR under a link to its parent", false,
         [](runtime_dir &d, const std::string &other) {
             const std::string parent = d.path().substr(0, d.path().rfind('/'));
             ASSERT_EQ(symlink(parent.c_str(), (other + "/up").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", (other + "/up" + d.path().substr(parent.size())).c_str(), 1);
         }},
        {"XDG_RUNTIME_DIR through ..", false,
         [](runtime_dir &d, const std::string &) {
             ASSERT_EQ(mkdir((d.path() + "/sub").c_str(), 0700), 0);
             setenv("XDG_RUNTIME_DIR", (d.path() + "/sub/..").c_str(), 1);
         }},
        {"valdrin-trace/ a link to the receiver's directory", false,
         [](runtime_dir &d, const std::string &other) {
             ASSERT_EQ(symlink(d.trace_dir().c_str(), (other + "/valdrin-trace").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
         }},
        {"the socket a link to the receiver's socket", false,
         [](runtime_dir &d, const std::string &other) {
             ASSERT_EQ(mkdir((other + "/valdrin-trace").c_str(), 0700), 0);
             ASSERT_EQ(symlink(d.socket().c_str(), (other + "/valdrin-trace/TMainFrame-TRACE Window.sock").c_str()), 0);
             setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
         }},
        {"socket owned by another user", true,
         [](runtime_dir &d, const std::string &) { ASSERT_EQ(lchown(d.socket().c_str(), 65534, 65534), 0); }},
        {"valdrin-trace/ owned by another user", true,
         [](runtime_dir &d, const std::string &) { ASSERT_EQ(chown(d.trace_dir().c_str(), 65534, 65534), 0); }},
        {"runtime directory owned by another user", true,
         [](runtime_dir &d, const std::string &) { ASSERT_EQ(chown(d.path().c_str(), 65534, 65534), 0); }},
    };
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (const fault &f : faults) {
        SCOPED_TRACE(f.name);
        if (f.needs_root && geteuid() != 0) {
            std::printf("skipped, needs root: %s\n", f.name);
            continue;
        }
        runtime_dir other; // a second private directory for the links
        runtime_dir dir;
        receiver r(dir.socket());
        // The same receiver without the fault gets the message.
        valdrin::send_trace_text("control");
        expect_message(r, "control", f.name);
        f.make(dir, other.path());
        valdrin::send_trace_hex(1);
        valdrin::send_trace_text("through a fault");
        valdrin::send_trace_wide(L"through a fault");
        expect_nothing(r, f.name);
        ASSERT_EQ(chdir(cwd), 0);
    }
}

// Binds a socket at path and closes it without removing it, as a viewer
// that was killed leaves it.
void leave_dead_socket(const std::string &path)
{
    mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_un addr = valdrin::trace_address(path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
    close(fd);
}

// No viewer, a socket nobody listens on, a regular file in its place: every
// call returns and leaves errno as it was.
TEST(TraceChannel, NothingToSendToLeavesErrnoAlone)
{
    runtime_dir dir;
    const std::vector<std::pair<const char *, std::function<void()>>> setups = {
        {"no valdrin-trace/", [] {}},
        {"empty valdrin-trace/", [&] { ASSERT_EQ(mkdir(dir.trace_dir().c_str(), 0700), 0); }},
        {"a socket nobody listens on", [&] { leave_dead_socket(dir.socket()); }},
        {"a regular file in the socket's place",
         [&] {
             ASSERT_EQ(unlink(dir.socket().c_str()), 0);
             FILE *f = std::fopen(dir.socket().c_str(), "w");
             ASSERT_NE(f, nullptr);
             std::fclose(f);
         }},
    };
    for (const auto &[name, setup] : setups) {
        SCOPED_TRACE(name);
        setup();
        for (const trace_case &c : trace_cases()) {
            errno = EDOM;
            c.send();
            EXPECT_EQ(errno, EDOM) << c.name;
        }
    }
}

// A receiver that never reads fills its queue; the sender drops what does
// not fit instead of waiting (a wait would hang this test until its time-out).
TEST(TraceChannel, NeverWaitsForAReceiverThatDoesNotRead)
{
    runtime_dir dir;
    receiver r(dir.socket());
    for (int i = 0; i < 2000; ++i)
        valdrin::send_trace_hex(i);
    // What was queued is the first messages, whole and in order.
    int queued = 0;
    while (const auto got = r.take()) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "0x%x", static_cast<unsigned>(queued));
        EXPECT_EQ(got->size, kTraceAnnounced);
        EXPECT_EQ(got->bytes, announced_bytes(expected));
        ++queued;
    }
    EXPECT_GT(queued, 0);
    EXPECT_LT(queued, 2000);
    std::printf("queued %d of 2000 messages\n", queued);
}

// Senders on several threads at once, a reader draining as fast as it can:
// every datagram that arrives is one message, whole.
TEST(TraceChannel, ConcurrentSendersNeverMixMessages)
{
    constexpr int kThreads = 4, kEach = 300;
    runtime_dir dir;
    receiver r(dir.socket());
    std::atomic<int> running{kThreads};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([t, &running] {
            for (int i = 0; i < kEach; ++i) {
                const std::string text = "thread " + std::to_string(t) + " message " + std::to_string(i) + " " +
                                         letters(static_cast<size_t>(i % 250));
                valdrin::send_trace_text(text.c_str());
            }
            --running;
        });
    std::set<std::string> seen;
    size_t received = 0;
    for (;;) {
        const bool done = running == 0;
        const auto got = r.take();
        if (!got) {
            if (done)
                break;
            std::this_thread::yield();
            continue;
        }
        ++received;
        ASSERT_EQ(got->size, kTraceAnnounced);
        const std::string text(got->bytes.c_str());
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d message %d", &t, &i), 2) << text;
        const std::string expected = "thread " + std::to_string(t) + " message " + std::to_string(i) + " " +
                                     letters(static_cast<size_t>(i % 250));
        EXPECT_EQ(got->bytes, announced_bytes(expected));
        EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
    }
    for (auto &s : senders)
        s.join();
    std::printf("received %zu of %d messages\n", received, kThreads * kEach);
    EXPECT_GT(received, 0u);
}

} // namespace
