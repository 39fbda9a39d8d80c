// SPDX-License-Identifier: MIT
// Standard input as lines and standard output as one buffer, for batches of
// a million items: a line is handed out as a view into the read buffer, and
// output goes out in large blocks. Before every read of the input, the output
// is flushed, so a reader that waits on a pipe or a terminal has first
// written every result so far: a pipeline sees each result without waiting
// for the end of the input, and a file is still read and written in blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace valdrin_cli {

// Standard input, output and error in binary mode: no CRLF translation and
// no end-of-file at byte 26 on Windows; nothing to do elsewhere.
void set_binary_mode();

// Whether standard output is a terminal (a console on Windows), where a
// control byte in a result would act instead of being shown.
bool output_is_terminal();

// Whether path names an existing regular file.
bool names_a_file(const char *path);

// Writes all of data to a file descriptor; false on a write error.
bool write_all(int fd, const char *data, size_t size);

class output {
public:
    explicit output(int fd) : fd_(fd), buf_(new char[kCapacity]) { }
    output(const output &) = delete;
    output &operator=(const output &) = delete;

    static constexpr size_t kCapacity = 128 * 1024;

    void append(std::string_view s);
    // Room for n bytes at the end of the buffer, n at most kCapacity: write
    // there, then hand the end of what was written to commit.
    char *room(size_t n)
    {
        if (n > kCapacity - used_)
            flush();
        return buf_.get() + used_;
    }
    void commit(const char *end) { used_ = static_cast<size_t>(end - buf_.get()); }
    void put(char c)
    {
        if (used_ == kCapacity)
            flush();
        buf_[used_++] = c;
    }
    // Writes what is buffered. After a write error, output is discarded and
    // failed() stays true; error() is the errno of that write.
    bool flush();
    bool failed() const { return failed_; }
    int error() const { return error_; }

private:
    void fail();
    int fd_;
    size_t used_ = 0;
    bool failed_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buf_;
};

struct line {
    // The line without its LF and without a CR just before that LF, in the
    // read buffer; data[size] may be written, so that the line can be ended
    // with a zero in place. For a line longer than the read buffer, only its
    // length is kept: size is 0. A CR is a line ending only before an LF: a
    // last line without LF keeps a CR at its end.
    char *data = nullptr;
    size_t size = 0;
    size_t length = 0;
    bool ended = false; // by an LF, not by the end of the input
};

class line_reader {
public:
    // flush_first, when not null, is flushed before every read.
    line_reader(int fd, output *flush_first) : fd_(fd), flush_first_(flush_first), buf_(new char[kMaxLine + 1]) { }
    line_reader(const line_reader &) = delete;
    line_reader &operator=(const line_reader &) = delete;

    // The next line; false at the end of the input or after a read error.
    // A last line without LF counts; an input that ends with LF has no empty
    // line after it. The view stays valid until the next call.
    bool next(line &out);
    bool failed() const { return failed_; }
    int error() const { return error_; } // the errno of the failed read

    // The input as blocks, for a reader of many lines at once (the
    // library's valdrin_read_next): what has been read and not consumed,
    // then consume(n) for what was taken. more() reads more (false at the
    // end of the input or after a read error); ended() is true once the end
    // is seen. skip_line() drops the rest of a line up to and with its LF,
    // reading as needed, and returns how many bytes it held (a CR before
    // the LF not counted).
    std::string_view pending() const { return {buf_.get() + begin_, end_ - begin_}; }
    void consume(size_t n) { begin_ += n; }
    bool more() { return fill(); }
    bool ended() const { return eof_ || failed_; }
    size_t skip_line();

    // Longest line kept whole.
    static constexpr size_t kMaxLine = 128 * 1024;

private:
    bool fill(); // reads more at end_; false at end of input or on error
    void take(line &out, size_t size, size_t skip);

    int fd_;
    output *flush_first_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false, failed_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buf_; // kMaxLine and a byte for a terminating zero
};

} // namespace valdrin_cli
