// SPDX-License-Identifier: MIT
// The trace viewer: receives the trace channel's messages and prints them.
#pragma once

#include <cstddef>
#include <string>

namespace valdrin_trace {

enum class view { text, raw };

// One message as exactly one line, its LF included: in text view, its bytes up to the first zero (all of them when there is
// none), with a line feed, carriage return, tab and backslash written as
// \n, \r, \t and \\ and every other byte outside 0x20..0x7e as \xHH (upper
// case), so that no byte the sender chose reaches the terminal as a control;
// in raw view, the number of bytes received, a space and every byte in
// lower-case hexadecimal.
std::string message_line(const unsigned char *data, size_t size, view how);

// Prints message_line on standard output and flushes it; false when
// standard output cannot be written.
bool print_message(const unsigned char *data, size_t size, view how);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the viewer opens later becomes its standard output or error.
// *output_was_closed tells whether standard output was one of them. False
// when a closed one cannot be filled. Does nothing on Windows.
bool standard_descriptors_open(bool *output_was_closed);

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
