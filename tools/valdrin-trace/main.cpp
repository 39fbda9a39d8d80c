// valdrin-trace: the trace viewer.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "valdrin.h" // for the version macros only
#include "viewer.h"

namespace valdrin_trace {

namespace {

constexpr char kUsage[] =
    "usage: valdrin-trace [--raw]\n"
    "       valdrin-trace --help | --version\n"
    "\n"
    "Shows the trace channel's messages: each text the library sends becomes\n"
    "one line on standard output, written at once. Stop it with Ctrl-C.\n"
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
    "  --raw      print each message as the number of bytes it announces and\n"
    "             all of them in hexadecimal, instead of its text\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "exit status: 0 when stopped, 1 when another viewer runs or the channel\n"
    "cannot be opened, 2 for a usage error.\n";

} // namespace

bool print_message(const unsigned char *data, size_t size, view how)
{
    if (how == view::text) {
        const size_t n = data == nullptr ? 0 : strnlen(reinterpret_cast<const char *>(data), size);
        if (n > 0 && std::fwrite(data, 1, n, stdout) != n)
            return false;
    } else {
        if (std::printf("%lu ", static_cast<unsigned long>(size)) < 0)
            return false;
        for (size_t i = 0; i < size && data != nullptr; ++i)
            if (std::printf("%02x", static_cast<unsigned>(data[i])) < 0)
                return false;
    }
    return std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
}

void complain(const char *format, ...)
{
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
    view how = view::text;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(arg, "--version") == 0) {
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
    return run_viewer(how);
}
