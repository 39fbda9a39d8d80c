// SPDX-License-Identifier: MIT
// The trace channel: one-way diagnostic text lines to a trace viewer, a
// separate program whose top-level window has the class "TMainFrame" and the
// title "TRACE Window".
//
// Each operation formats one value into a 260-byte buffer that is cleared
// first, and hands the viewer the buffer's first 255 bytes in one message,
// whatever the text's length: a text of up to 254 characters arrives whole
// with its terminating zero and zeros after it; a text of 255 characters or
// more arrives as its first 255, without a terminating zero. A formatted text
// longer than 259 characters is cut to 259.
//
// On Windows the message is WM_COPYDATA to the viewer's window, looked up
// anew for every message and sent with a time-out, so a hung viewer delays
// the caller by at most kTraceTimeoutMs. Elsewhere it is one datagram to the
// viewer's Unix socket in $XDG_RUNTIME_DIR (see trace_socket.h), sent without
// waiting: a viewer that is that far behind loses the message.
//
// Nothing comes back. No viewer, or none that can be trusted, means nothing is
// sent and nothing is reported; the operations behave the same either way and
// leave errno (GetLastError on Windows) as they found it. Every call has its
// own buffer and record, so any number of threads may call at once. The
// record comes from malloc; when it cannot be had, nothing is sent. Nothing
// throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace valdrin {

inline constexpr char kTraceClass[] = "TMainFrame";
inline constexpr char kTraceTitle[] = "TRACE Window";

// The text buffer: the longest text, 259 characters, and its terminating zero.
inline constexpr size_t kTraceBuffer = 260;
inline constexpr size_t kTraceTextMax = kTraceBuffer - 1;
// Bytes every message announces and hands over.
inline constexpr size_t kTraceAnnounced = 255;
// Longest wait for a viewer that does not process its messages (Windows).
inline constexpr unsigned kTraceTimeoutMs = 1000;

// Sends "0x" and value as an unsigned 32-bit number in lower-case hexadecimal
// without leading zeros: 0 -> "0x0", -1 -> "0xffffffff".
void send_trace_hex(int32_t value);

// Sends text byte for byte. NULL sends nothing.
void send_trace_text(const char *text);

// Sends text with each wide character from 1 to 255 as the byte of the same
// value; the first character above 255 ends the text. NULL sends nothing.
void send_trace_wide(const wchar_t *text);

} // namespace valdrin
