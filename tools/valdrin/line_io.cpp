// SPDX-License-Identifier: MIT
#include "line_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace valdrin_cli {
namespace {

// One read of at most size bytes: the count read, 0 at end of input, -1 on
// error. A pipe or terminal returns what it has, without waiting for more.
long read_some(int fd, char *data, size_t size)
{
    for (;;) {
#ifdef _WIN32
        // The count comes back as an int, so one call asks for no more than INT_MAX bytes.
        const int n = _read(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
#else
        const ssize_t n = ::read(fd, data, size);
#endif
        if (n >= 0)
            return static_cast<long>(n);
        // A signal that interrupts the call before any data arrives is no error, so the read is
        // tried again.
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

void set_binary_mode()
{
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

bool output_is_terminal()
{
#ifdef _WIN32
    // _isatty is true for every character device, NUL included: only a
    // console has a console mode.
    DWORD mode;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
    return isatty(1) != 0;
#endif
}

bool names_a_file(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFREG;
}

bool write_all(int fd, const char *data, size_t size)
{
    // One write may take only part of the data, so the loop moves on by the count written until
    // nothing is left.
    while (size > 0) {
#ifdef _WIN32
        const int n = _write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
#else
        const ssize_t n = ::write(fd, data, size);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void output::append(std::string_view s)
{
    if (s.empty())
        return;
    if (s.size() > kCapacity - used_) {
        flush();
        // Text larger than the whole buffer goes straight to the descriptor. The flush before it
        // keeps the output in order; text of exactly kCapacity bytes still fits the emptied
        // buffer.
        if (s.size() > kCapacity) {
            if (!failed_ && !write_all(fd_, s.data(), s.size()))
                fail();
            return;
        }
    }
    std::memcpy(buf_.get() + used_, s.data(), s.size());
    used_ += s.size();
}

void output::fail()
{
    // Has to run straight after the failed write, before another call can change errno.
    failed_ = true;
    error_ = errno;
}

bool output::flush()
{
    if (used_ > 0 && !failed_ && !write_all(fd_, buf_.get(), used_))
        fail();
    // The buffer is emptied even after an error, so later appends still find room and their bytes
    // are dropped.
    used_ = 0;
    return !failed_;
}

bool line_reader::fill()
{
    // Both states are final: once the input has ended or failed, it is not read again.
    if (eof_ || failed_)
        return false;
    if (begin_ > 0) { // keep the partial line at the front
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (flush_first_ != nullptr)
        flush_first_->flush();
    // The caller asks for more only while fewer than kMaxLine bytes are pending. The size is
    // therefore never zero, and a result of 0 does mean the end of the input.
    const long n = read_some(fd_, buf_.get() + end_, kMaxLine - end_);
    if (n <= 0) {
        if (n < 0)
            error_ = errno;
        (n == 0 ? eof_ : failed_) = true;
        return false;
    }
    end_ += static_cast<size_t>(n);
    return true;
}

void line_reader::take(line &out, size_t size, size_t skip)
{
    out.data = buf_.get() + begin_;
    // Moves past the whole line before the CR is cut off: for "ab\r\n", size 3 and skip 1 advance
    // begin_ by 4, and the line handed out has size 2.
    begin_ += size + skip;
    out.ended = skip > 0;
    if (out.ended && size > 0 && out.data[size - 1] == '\r')
        --size;
    out.size = out.length = size;
}

bool line_reader::next(line &out)
{
    size_t scanned = 0; // bytes after begin_ known to hold no LF
    for (;;) {
        const char *nl = static_cast<const char *>(
            std::memchr(buf_.get() + begin_ + scanned, '\n', end_ - begin_ - scanned));
        if (nl != nullptr) {
            take(out, static_cast<size_t>(nl - (buf_.get() + begin_)), 1);
            return true;
        }
        // Counted from begin_, not from the start of the buffer, so it still holds after fill
        // moves the partial line to the front.
        scanned = end_ - begin_;
        if (scanned == kMaxLine)
            break; // a line longer than the buffer
        if (!fill()) {
            if (scanned == 0)
                return false;
            take(out, scanned, 0);
            return true;
        }
    }

    // Too long to keep: count its bytes up to the LF, dropping them.
    size_t length = kMaxLine;
    // The next read overwrites the buffer, so the last byte is kept apart: a CR may end one block
    // and its LF start the next.
    char last = buf_[kMaxLine - 1];
    bool ended = false;
    begin_ = end_ = 0;
    for (;;) {
        // The end of the input or a read error also ends the long line. It is still handed out,
        // with ended false, and the following call returns false.
        if (!fill())
            break;
        const char *nl = static_cast<const char *>(std::memchr(buf_.get(), '\n', end_));
        if (nl != nullptr) {
            const size_t k = static_cast<size_t>(nl - buf_.get());
            if (k > 0)
                last = buf_[k - 1];
            length += k;
            begin_ = k + 1;
            ended = true;
            break;
        }
        length += end_;
        last = buf_[end_ - 1];
        begin_ = end_ = 0;
    }
    // A line of 140000 bytes before its CR LF counts 131072 from the full buffer and 8929 more up
    // to the LF; without the CR that is 140000.
    if (ended && last == '\r')
        --length;
    out.data = buf_.get();
    out.size = 0;
    out.length = length;
    out.ended = ended;
    return true;
}

size_t line_reader::skip_line()
{
    size_t length = 0;
    char last = '\0';
    for (;;) {
        const std::string_view p = pending();
        if (const void *nl = std::memchr(p.data(), '\n', p.size())) {
            const auto k = static_cast<size_t>(static_cast<const char *>(nl) - p.data());
            if (k > 0)
                last = p[k - 1];
            consume(k + 1);
            return length + k - (last == '\r' ? 1 : 0);
        }
        length += p.size();
        if (!p.empty())
            last = p.back();
        consume(p.size());
        if (!fill())
            return length;
    }
}

} // namespace valdrin_cli
