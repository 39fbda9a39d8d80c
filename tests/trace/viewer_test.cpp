// SPDX-License-Identifier: MIT
// The trace channel end to end: valdrin-trace runs as a separate process and
// this program sends it the channel's cases through the real platform path
// (FindWindowA and SendMessageTimeoutA on Windows, the runtime directory's
// socket elsewhere). Usage: trace_viewer_test VIEWER [gtest options]
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#  include <windows.h>

#  include "run_alone.h"
#else
#  include <signal.h>
#  include <sys/socket.h>

#  include <cerrno>
#  include <cstring>
#  include <sys/stat.h>
#  include <unistd.h>

#  include "runtime_dir.h"
#  include "trace_socket.h"
#endif

#include "child.h"
#include "trace.h"
#include "trace_cases.h"

using namespace trace_test;
using std::chrono::milliseconds;

namespace {

std::string g_viewer_path;

// Generous: Wine may start a process slowly on a busy machine.
constexpr milliseconds kPatience{30000};

std::string hex(const std::string &bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// A text as the viewer shows it: printable ASCII as it is, \n \r \t \\ for
// those four, \xHH for every other byte.
std::string shown(const std::string &text)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (c >= 0x20 && c <= 0x7e)
            out.push_back(ch);
        else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}

std::string lf_lines(std::string s)
{
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;)
        s.erase(at, 1);
    return s;
}

bool viewer_present()
{
#ifdef _WIN32
    return FindWindowA(valdrin::kTraceClass, valdrin::kTraceTitle) != nullptr;
#else
    // Listening, not merely there: a killed viewer leaves its socket.
    valdrin::trace_location where;
    if (valdrin::locate_trace(where) != nullptr || !valdrin::own_socket(where.socket))
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = valdrin::trace_address(where.socket);
    const bool live = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return live;
#endif
}

// A viewer process that has taken its name and receives.
class viewer : public child {
public:
    explicit viewer(const std::vector<std::string> &args = {}, output how = output::collected)
        : child(g_viewer_path, args, how)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!viewer_present()) {
            if (!running() || std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the viewer did not start: " + err());
            std::this_thread::sleep_for(milliseconds(10));
        }
    }
};

// Sends every case and checks the viewer's output after each. A case that
// sends nothing is followed by a marker, which must be the next line.
void check_cases(viewer &v, const std::function<std::string(const std::string &)> &line_of)
{
    std::string expected;
    for (const trace_case &c : trace_cases()) {
        SCOPED_TRACE(c.name);
        c.send();
        if (!c.text)
            valdrin::send_trace_text("marker");
        expected += line_of(c.text ? *c.text : std::string("marker"));
        // The Unix socket holds only a few datagrams: wait for each line
        // before the next message.
        ASSERT_TRUE(v.wait_out(expected.size(), kPatience)) << "so far: " << v.out() << "\nstderr: " << v.err();
        ASSERT_EQ(v.out(), expected);
    }
}

class TraceViewer : public ::testing::Test {
#ifndef _WIN32
protected:
    runtime_dir dir_;
#endif
};

TEST_F(TraceViewer, PrintsEachTextAsOneLine)
{
    viewer v;
    check_cases(v, [](const std::string &text) { return shown(text) + "\n"; });
}

TEST_F(TraceViewer, EveryMessageAnnounces255Bytes)
{
    viewer v({"--raw"});
    check_cases(v, [](const std::string &text) { return "255 " + hex(announced_bytes(text)) + "\n"; });
}

TEST_F(TraceViewer, RefusesASecondViewer)
{
    viewer first;
    child second(g_viewer_path, {});
    const auto status = second.wait(kPatience);
    ASSERT_TRUE(status.has_value()) << "the second viewer keeps running";
    EXPECT_EQ(status->code, 1);
    EXPECT_NE(second.err().find("another trace viewer is already running"), std::string::npos) << second.err();
    EXPECT_EQ(second.out(), "");
    // The first one still has the name.
    valdrin::send_trace_text("still here");
    ASSERT_TRUE(first.wait_out(11, kPatience));
    EXPECT_EQ(first.out(), "still here\n");
}

TEST_F(TraceViewer, AnswersHelpVersionAndUsageErrors)
{
    struct usage {
        std::vector<std::string> args;
        int code;
        std::string out_starts, err;
    };
    const std::vector<usage> cases = {
        {{"--version"}, 0, "valdrin-trace " VALDRIN_TEST_VERSION "\n", ""},
        {{"--help"}, 0, "usage: valdrin-trace [--raw]\n", ""},
        {{"-h"}, 0, "usage: valdrin-trace [--raw]\n", ""},
        {{"--raw", "--version"}, 0, "valdrin-trace " VALDRIN_TEST_VERSION "\n", ""},
        {{"-V"}, 0, "valdrin-trace " VALDRIN_TEST_VERSION "\n", ""},
        {{"--bogus"},
         2,
         "",
         "valdrin-trace: unknown option '--bogus'\nTry 'valdrin-trace --help' for more information.\n"},
        {{"extra"},
         2,
         "",
         "valdrin-trace: unexpected argument 'extra'\nTry 'valdrin-trace --help' for more information.\n"},
    };
    for (const usage &u : cases) {
        SCOPED_TRACE(u.args[0]);
        child c(g_viewer_path, u.args);
        const auto status = c.wait(kPatience);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->code, u.code);
        // Windows text output ends its lines with CR LF.
        const std::string out = lf_lines(c.out()), err = lf_lines(c.err());
        EXPECT_EQ(out.substr(0, u.out_starts.size()), u.out_starts);
        if (u.code == 0 && (u.args.back() == "--version" || u.args.back() == "-V")) {
            EXPECT_EQ(out, u.out_starts);
        }
        EXPECT_EQ(err, u.err);
    }
    EXPECT_FALSE(viewer_present());
}

// With no viewer, no call waits for anything: one that waited for a viewer
// would take the full time-out of a second.
TEST_F(TraceViewer, WithNoViewerEveryOperationReturnsAtOnce)
{
    ASSERT_FALSE(viewer_present());
    valdrin::send_trace_text("first call, before any measurement");
    for (const trace_case &c : trace_cases()) {
        const auto start = std::chrono::steady_clock::now();
        c.send();
        const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), valdrin::kTraceTimeoutMs / 2) << c.name;
    }
}

#ifdef _WIN32

TEST_F(TraceViewer, StopsWhenItsWindowIsClosed)
{
    viewer v;
    const HWND window = FindWindowA(valdrin::kTraceClass, valdrin::kTraceTitle);
    ASSERT_NE(window, nullptr);
    // Hidden: it is there to be found, not seen.
    EXPECT_FALSE(IsWindowVisible(window));
    PostMessageA(window, WM_CLOSE, 0, 0);
    const auto status = v.wait(kPatience);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
    EXPECT_FALSE(viewer_present());
}

LRESULT CALLBACK ignore_messages(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

// A viewer that stops processing messages costs the sender at most the
// time-out: the send returns while the window's thread is still stuck.
TEST_F(TraceViewer, AHungViewerDoesNotHangTheSender)
{
    ASSERT_FALSE(viewer_present());
    enum { creating, created, failed };
    std::atomic<int> window_state{creating};
    std::atomic<bool> woke{false};
    std::thread hung([&] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ignore_messages;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = valdrin::kTraceClass;
        RegisterClassA(&wc);
        const HWND window = CreateWindowExA(0, valdrin::kTraceClass, valdrin::kTraceTitle, WS_OVERLAPPEDWINDOW, 0, 0,
                                            100, 100, nullptr, nullptr, wc.hInstance, nullptr);
        window_state = window != nullptr ? created : failed;
        // Stuck: no message is processed for a good while.
        Sleep(4 * valdrin::kTraceTimeoutMs);
        woke = true;
        if (window != nullptr)
            DestroyWindow(window);
        UnregisterClassA(valdrin::kTraceClass, wc.hInstance);
    });
    while (window_state == creating)
        std::this_thread::sleep_for(milliseconds(10));
    if (window_state == failed) {
        hung.join();
        FAIL() << "cannot create the window (error " << GetLastError() << ")";
    }
    if (!viewer_present()) {
        hung.join();
        FAIL() << "FindWindowA does not find the window";
    }
    const auto start = std::chrono::steady_clock::now();
    valdrin::send_trace_text("to a window that does not answer");
    valdrin::send_trace_hex(1);
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    const bool waited_for_it = woke;
    hung.join();
    EXPECT_FALSE(waited_for_it) << "the sends waited for the hung window";
    std::printf("two sends to a hung window took %lld ms\n", static_cast<long long>(took.count()));
}

#else

TEST_F(TraceViewer, RemovesItsSocketWhenStoppedBySignal)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        viewer v;
        v.signal(sig);
        const auto status = v.wait(kPatience);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->signal, sig);
        struct stat st;
        EXPECT_NE(lstat(dir_.socket().c_str(), &st), 0) << "the socket is still there";
        EXPECT_EQ(v.err(), "");
    }
}

// With its standard output a pipe that nobody reads, the viewer blocks in
// a write; a stop signal must still end it, and the socket must go. The
// long datagrams fill the pipe at once, and the sends go on until the
// socket's queue is full too: then the viewer no longer takes any.
TEST_F(TraceViewer, StopsBySignalWhileItsOutputIsBlocked)
{
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        viewer v({}, child::output::unread);
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const sockaddr_un addr = valdrin::trace_address(dir_.socket().c_str());
        const std::string datagram = letters(60000);
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        bool queue_full = false;
        while (!queue_full && std::chrono::steady_clock::now() < deadline) {
            if (sendto(fd, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&addr),
                       sizeof addr) < 0) {
                ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
                queue_full = true;
            }
        }
        close(fd);
        ASSERT_TRUE(queue_full) << "the viewer kept taking datagrams with its output blocked";
        v.signal(sig);
        // The bound only keeps a failing run from hanging.
        const auto status = v.wait(kPatience);
        ASSERT_TRUE(status.has_value()) << "the viewer did not stop";
        EXPECT_EQ(status->signal, sig);
        struct stat st;
        EXPECT_NE(lstat(dir_.socket().c_str(), &st), 0) << "the socket is still there";
        EXPECT_EQ(v.err(), "");
    }
}

TEST_F(TraceViewer, ReplacesASocketNobodyListensOn)
{
    {
        viewer killed;
        killed.signal(SIGKILL); // no chance to clean up
        ASSERT_TRUE(killed.wait(kPatience).has_value());
    }
    ASSERT_TRUE(valdrin::own_socket(dir_.socket().c_str())) << "a killed viewer leaves its socket";
    viewer v;
    valdrin::send_trace_hex(255);
    ASSERT_TRUE(v.wait_out(5, kPatience)) << v.err();
    EXPECT_EQ(v.out(), "0xff\n");
}

// Each refusal: exit status 1, a message naming the problem, no socket made.
TEST_F(TraceViewer, RefusesAnUnsafeOrMissingRuntimeDirectory)
{
    struct refusal {
        const char *name;
        std::function<void(runtime_dir &)> make;
        const char *message;
    };
    const std::vector<refusal> refusals = {
        {"XDG_RUNTIME_DIR unset", [](runtime_dir &) { unsetenv("XDG_RUNTIME_DIR"); }, "XDG_RUNTIME_DIR is not set"},
        {"XDG_RUNTIME_DIR relative", [](runtime_dir &) { setenv("XDG_RUNTIME_DIR", "run/user", 1); },
         "not an absolute path"},
        {"runtime directory open to others", [](runtime_dir &d) { chmod(d.path().c_str(), 0755); },
         "may be entered by other users"},
        {"valdrin-trace/ open to others",
         [](runtime_dir &d) {
             mkdir(d.trace_dir().c_str(), 0700);
             chmod(d.trace_dir().c_str(), 0755);
         },
         "may be entered by other users"},
        {"a regular file where the socket goes",
         [](runtime_dir &d) {
             mkdir(d.trace_dir().c_str(), 0700);
             std::fclose(std::fopen(d.socket().c_str(), "w"));
         },
         "is in the way"},
        {"XDG_RUNTIME_DIR under a regular file: no path to check",
         [](runtime_dir &d) {
             std::fclose(std::fopen((d.path() + "/file").c_str(), "w"));
             setenv("XDG_RUNTIME_DIR", (d.path() + "/file/run").c_str(), 1);
         },
         "cannot be checked: Not a directory"},
        {"XDG_RUNTIME_DIR a link to itself: no real path",
         [](runtime_dir &d) {
             symlink((d.path() + "/loop").c_str(), (d.path() + "/loop").c_str());
             setenv("XDG_RUNTIME_DIR", (d.path() + "/loop").c_str(), 1);
         },
         "cannot be checked: Too many levels of symbolic links"},
        {"XDG_RUNTIME_DIR too long for a socket address",
         [](runtime_dir &) { setenv("XDG_RUNTIME_DIR", ("/" + std::string(120, 'd')).c_str(), 1); },
         "too long for a socket address"},
    };
    for (const refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        runtime_dir d;
        r.make(d);
        child c(g_viewer_path, {});
        const auto status = c.wait(kPatience);
        ASSERT_TRUE(status.has_value()) << "it started anyway";
        EXPECT_EQ(status->code, 1);
        EXPECT_NE(c.err().find(r.message), std::string::npos) << c.err();
        EXPECT_FALSE(valdrin::own_socket(d.socket().c_str()));
    }
}

// Datagrams from any program of this user, not only the library: whatever
// their bytes and size, each is one line, and nothing reaches the terminal
// as a control.
TEST_F(TraceViewer, ShowsHostileDatagramsAsOneEscapedLine)
{
    struct datagram {
        const char *name;
        std::string bytes;
        std::string text; // the line in text view, without its LF
    };
    std::string all_bytes; // 1..255
    for (int c = 1; c <= 255; ++c)
        all_bytes.push_back(static_cast<char>(c));
    const std::vector<datagram> datagrams = {
        {"terminal title and colour", "\x1b]0;pwned\x07\x1b[31mRED", "\\x1B]0;pwned\\x07\\x1B[31mRED"},
        {"line feed and carriage return", "line1\nline2\rX", "line1\\nline2\\rX"},
        {"tab and backslash", "a\tb\\n", "a\\tb\\\\n"},
        {"DEL and bytes above 127", "\x7f\x80\xc3\xa9\xff", "\\x7F\\x80\\xC3\\xA9\\xFF"},
        {"every byte 1..255", all_bytes, shown(all_bytes)},
        {"text up to the first zero", std::string("ab\0\ncd", 6), "ab"},
        {"empty", "", ""},
        {"9000 bytes", letters(9000), letters(9000)},
    };
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "--raw" : "text");
        viewer v(raw ? std::vector<std::string>{"--raw"} : std::vector<std::string>{});
        const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const sockaddr_un addr = valdrin::trace_address(dir_.socket().c_str());
        std::string expected;
        for (const datagram &d : datagrams) {
            SCOPED_TRACE(d.name);
            ASSERT_EQ(
                sendto(fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr *>(&addr), sizeof addr),
                static_cast<ssize_t>(d.bytes.size()))
                << std::strerror(errno);
            expected += raw ? std::to_string(d.bytes.size()) + " " + hex(d.bytes) + "\n" : d.text + "\n";
            ASSERT_TRUE(v.wait_out(expected.size(), kPatience)) << "so far: " << v.out() << "\nstderr: " << v.err();
            ASSERT_EQ(v.out(), expected);
        }
        close(fd);
    }
}

// Started with standard output closed, the viewer must not take the first
// descriptor it opens for its output (that was the lock file): it says so
// and ends before it opens anything.
TEST_F(TraceViewer, RefusesToRunWithStandardOutputClosed)
{
    child c(g_viewer_path, {}, child::output::closed);
    const auto status = c.wait(kPatience);
    ASSERT_TRUE(status.has_value()) << "it started anyway";
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(c.err(), "valdrin-trace: standard output is closed: there is nowhere to show the messages\n");
    struct stat st;
    EXPECT_NE(lstat(dir_.trace_dir().c_str(), &st), 0) << "it made its directory";
}

// "link/" and "link/." name what the link points to, so a check of the
// path's last component alone passes them; so does a link higher up.
TEST_F(TraceViewer, RefusesARuntimeDirectoryReachedThroughALink)
{
    runtime_dir other; // holds the links
    const std::string link = other.path() + "/link";
    ASSERT_EQ(symlink(dir_.path().c_str(), link.c_str()), 0);
    const std::string parent = dir_.path().substr(0, dir_.path().rfind('/'));
    const std::string name = dir_.path().substr(parent.size() + 1);
    ASSERT_EQ(symlink(parent.c_str(), (other.path() + "/up").c_str()), 0);
    ASSERT_EQ(mkdir((dir_.path() + "/sub").c_str(), 0700), 0);
    const std::vector<std::string> paths = {
        link, link + "/", link + "/.", link + "//", link + "/./", other.path() + "/up/" + name, dir_.path() + "/sub/..",
    };
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        child c(g_viewer_path, {});
        const auto status = c.wait(kPatience);
        ASSERT_TRUE(status.has_value()) << "it started anyway";
        EXPECT_EQ(status->code, 1);
        EXPECT_NE(c.err().find("is reached through a symbolic link"), std::string::npos) << c.err();
        struct stat st;
        EXPECT_NE(lstat(dir_.trace_dir().c_str(), &st), 0) << "it made its directory";
    }
    // The real directory with a trailing slash or "/." is the same directory.
    for (const std::string &path : {dir_.path() + "/", dir_.path() + "/.", dir_.path() + "//./"}) {
        SCOPED_TRACE(path);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        viewer v;
        valdrin::send_trace_text("through the real path");
        ASSERT_TRUE(v.wait_out(22, kPatience)) << v.err();
        EXPECT_EQ(v.out(), "through the real path\n");
    }
}

// A listening stream socket at the viewer's path answers a datagram
// connect with EPROTOTYPE: it is in use, not stale, and stays.
TEST_F(TraceViewer, LeavesALiveSocketOfAnotherTypeAlone)
{
    ASSERT_EQ(mkdir(dir_.trace_dir().c_str(), 0700), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const sockaddr_un addr = valdrin::trace_address(dir_.socket().c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
    ASSERT_EQ(listen(listener, 4), 0);

    child c(g_viewer_path, {});
    const auto status = c.wait(kPatience);
    ASSERT_TRUE(status.has_value()) << "it started anyway";
    EXPECT_EQ(status->code, 1);
    EXPECT_NE(c.err().find("a program listens on it with a socket of another type"), std::string::npos) << c.err();
    // Still there and still answering.
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(client, reinterpret_cast<const sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
    close(client);
    close(listener);
}

#endif

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no viewer.
    if (argc != 2 && !GTEST_FLAG_GET(list_tests)) {
        std::fprintf(stderr, "usage: %s VIEWER [gtest options]\n", argv[0]);
        return 2;
    }
    g_viewer_path = argc == 2 ? argv[1] : "";
#ifdef _WIN32
    // A path from the build system of the machine Wine runs on: "/a/b" is
    // "Z:\a\b" there.
    if (!g_viewer_path.empty() && g_viewer_path[0] == '/') {
        for (char &c : g_viewer_path)
            if (c == '/')
                c = '\\';
        g_viewer_path = "Z:" + g_viewer_path;
    }
    // The process ends with this thread alone (tests/win32/run_alone.cpp).
    return valdrin_test::run_all_tests_alone();
#else
    return RUN_ALL_TESTS();
#endif
}
