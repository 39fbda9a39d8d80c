// SPDX-License-Identifier: MIT
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/socket.h>
#  include <unistd.h>

#  include <cerrno>

#  include "trace_socket.h"
#endif

namespace valdrin {
namespace {

static_assert(kTraceAnnounced < kTraceBuffer);

#ifdef _WIN32

using trace_record = COPYDATASTRUCT;
using trace_receiver = HWND;

// Keeps the caller's last-error value across the platform calls.
struct keep_error {
    DWORD saved = GetLastError();
    ~keep_error() { SetLastError(saved); }
};

trace_receiver find_receiver() { return FindWindowA(kTraceClass, kTraceTitle); }

// A live viewer has processed the message when this returns; a hung one
// costs at most the time-out, and one that has not answered for a while
// (SMTO_ABORTIFHUNG) nothing. The result is of no interest.
void send_record(trace_receiver to, trace_record &record)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_BLOCK | SMTO_ABORTIFHUNG,
                        kTraceTimeoutMs, &result);
}

#else

// The same three fields as the Windows message record.
struct trace_record {
    uintptr_t dwData;
    uint32_t cbData;
    void *lpData;
};

struct trace_receiver {
    bool found = false;
    sockaddr_un addr{};
    explicit operator bool() const { return found; }
};

struct keep_error {
    int saved = errno;
    ~keep_error() { errno = saved; }
};

// The viewer's socket, when every step of the path to it is this user's own.
trace_receiver find_receiver()
{
    trace_location where;
    trace_receiver to;
    if (locate_trace(where) != nullptr || private_dir_problem(where.runtime_dir) != nullptr ||
        private_dir_problem(where.dir) != nullptr || !own_socket(where.socket))
        return to;
    to.found = true;
    to.addr = trace_address(where.socket);
    return to;
}

// One datagram, never waiting: a missing listener or a full queue drops it.
void send_record(const trace_receiver &to, const trace_record &record)
{
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    (void)sendto(fd, record.lpData, record.cbData, MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&to.addr), sizeof to.addr);
    close(fd);
}

#endif

// Hands the first kTraceAnnounced bytes of the formatted buffer to the viewer.
void deliver(char (&buffer)[kTraceBuffer])
{
    keep_error keep;
    // From malloc, not the free store: the library needs nothing of the C++
    // runtime. No memory means no message.
    auto *record = static_cast<trace_record *>(std::malloc(sizeof(trace_record)));
    if (record == nullptr)
        return;
    record->dwData = 0;
    record->cbData = kTraceAnnounced;
    record->lpData = buffer;
    if (const auto to = find_receiver())
        send_record(to, *record);
    std::free(record);
}

} // namespace

void send_trace_hex(int32_t value)
{
    char buffer[kTraceBuffer] = {};
    std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(static_cast<uint32_t>(value)));
    deliver(buffer);
}

void send_trace_text(const char *text)
{
    if (text == nullptr)
        return;
    char buffer[kTraceBuffer] = {};
    // snprintf cuts a longer text to the buffer, terminating zero included.
    std::snprintf(buffer, sizeof buffer, "%s", text);
    deliver(buffer);
}

void send_trace_wide(const wchar_t *text)
{
    if (text == nullptr)
        return;
    char buffer[kTraceBuffer] = {};
    // Characters 1 to 255 are the bytes of the same value, whatever the
    // locale; the first one above 255 ends the text.
    using wide = std::make_unsigned_t<wchar_t>;
    for (size_t i = 0; i < kTraceTextMax && text[i] != 0; ++i) {
        const wide c = static_cast<wide>(text[i]);
        if (c > 255)
            break;
        buffer[i] = static_cast<char>(static_cast<unsigned char>(c));
    }
    deliver(buffer);
}

} // namespace valdrin
