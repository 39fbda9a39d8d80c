// SPDX-License-Identifier: MIT
// valdrin-trace: the trace viewer.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "valdrin.h" // for the version macros only
#include "viewer.h"

namespace valdrin_trace {

namespace {

constexpr char kUsage[] =
    "usage: valdrin-trace [--raw]\n"
    "       valdrin-trace -h | --help | -V | --version\n"
    "\n"
    "Shows the trace channel's messages: each text the library sends becomes\n"
    "one line on standard output, written at once. Line feeds, carriage\n"
    "returns, tabs and backslashes in a text show as \\n, \\r, \\t and \\\\, and\n"
    "every other byte that is not printable ASCII as \\xHH, so that a message\n"
    "is always one line and never controls the terminal. Stop it with Ctrl-C.\n"
#ifdef _WIN32
    "\n"
    "It receives through a hidden window of class \"TMainFrame\" titled\n"
    "\"TRACE Window\"; only one such window can run at a time.\n"
#else
    "\n"
    "It receives on the socket\n"
    "  $XDG_RUNTIME_DIR/valdrin-trace/TMainFrame-TRACE Window.sock\n"
    "which only its user can reach; only one viewer can run at a time.\n"
#endif
    "\n"
    "options:\n"
    "  --raw          print each message as the number of bytes it holds and\n"
    "                 all of them in hexadecimal, instead of its text\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "exit status: 0 when stopped, 1 when another viewer runs or the channel\n"
    "cannot be opened, 2 for a usage error.\n";

} // namespace

std::string message_line(const unsigned char *data, size_t size, view how)
{
    static const char kLower[] = "0123456789abcdef", kUpper[] = "0123456789ABCDEF";
    std::string line;
    if (how == view::text) {
        // strnlen never looks past size, so the data needs no terminating zero; null data gives n
        // = 0 and a bare line feed.
        const size_t n = data == nullptr ? 0 : strnlen(reinterpret_cast<const char *>(data), size);
        // Enough when nothing is escaped; an escape takes two or four characters, and the string
        // then grows by itself.
        line.reserve(n + 1);
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = data[i];
            switch (c) {
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\t': line += "\\t"; break;
            // Doubling the backslash keeps the output unambiguous: a sent backslash and n show as
            // \\n, a sent line feed as \n.
            case '\\': line += "\\\\"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    line.push_back(static_cast<char>(c));
                } else {
                    line += "\\x";
                    // c is unsigned, so both indexes stay within 0..15: byte 0xE9 gives E, then 9.
                    line.push_back(kUpper[c >> 4]);
                    line.push_back(kUpper[c & 15]);
                }
            }
        }
    } else {
        // A zero byte does not end this view: the bytes 41 00 give "2 4100", and an empty message
        // gives "0 " with nothing after the space.
        line = std::to_string(size);
        line.push_back(' ');
        for (size_t i = 0; i < size && data != nullptr; ++i) {
            line.push_back(kLower[data[i] >> 4]);
            line.push_back(kLower[data[i] & 15]);
        }
    }
    line.push_back('\n');
    return line;
}

bool print_message(const unsigned char *data, size_t size, view how)
{
    const std::string line = message_line(data, size, how);
    // fwrite may only fill the buffer, so a failed write can first show in fflush; both must
    // succeed.
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

void complain(const char *format, ...)
{
    // The prefix and the line feed are added here, so callers pass a format without either.
    std::fputs("valdrin-trace: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

} // namespace valdrin_trace

int main(int argc, char **argv)
{
    using namespace valdrin_trace;
    // Before anything is opened: a closed standard output must not become
    // the lock file or the socket.
    bool output_was_closed = false;
    if (!standard_descriptors_open(&output_was_closed))
        return 1;
    view how = view::text;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
            std::printf("valdrin-trace %d.%d.%d.%d\n", VALDRIN_FILE_VERSION_MAJOR, VALDRIN_FILE_VERSION_MINOR,
                        VALDRIN_FILE_VERSION_PATCH, VALDRIN_FILE_VERSION_BUILD);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(arg, "--raw") == 0) {
            how = view::raw;
            continue;
        }
        if (arg[0] == '-')
            complain("unknown option '%s'", arg);
        else
            complain("unexpected argument '%s'", arg);
        std::fputs("Try 'valdrin-trace --help' for more information.\n", stderr);
        return 2;
    }
    if (output_was_closed) {
        complain("standard output is closed: there is nowhere to show the messages");
        return 1;
    }
    return run_viewer(how);
}
