// The trace viewer: receives the trace channel's messages and prints them.
#pragma once

#include <cstddef>

namespace valdrin_trace {

enum class view { text, raw };

// Prints one message on standard output and flushes it: in text view, its
// bytes up to the first zero (all of them when there is none) and a line
// feed; in raw view, the number of bytes announced, a space, every byte in
// lower-case hexadecimal and a line feed. Returns false when standard output
// cannot be written.
bool print_message(const unsigned char *data, size_t size, view how);

// Prints "valdrin-trace: " and the message on standard error.
void complain(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Takes the viewer's name and prints every message until it is told to stop
// (Ctrl-C, SIGTERM; on Windows also WM_CLOSE to its window). Returns the exit
// status: 0 after a stop, 1 when the name is held by another viewer or
// cannot be taken, or when standard output fails.
int run_viewer(view how);

} // namespace valdrin_trace
