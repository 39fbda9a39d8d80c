// SPDX-License-Identifier: MIT
// The tool's line reader over a read function that fails part-way: a line
// that a read error cut short is never handed out as an item, every line
// ended before the error is, and the reader says whether a line was cut.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "line_io.h"

using namespace valdrin_cli;

namespace {

// What the scripted read gives: the input, at most `chunk` bytes a read, and
// EIO once `fail_at` bytes have been read (never when fail_at is npos).
struct script {
    std::string input;
    size_t chunk = 0, fail_at = std::string::npos, done = 0;
};
script *g_script = nullptr;

long scripted_read(int, char *data, size_t size)
{
    script &s = *g_script;
    if (s.done == s.fail_at) {
        errno = EIO;
        return -1;
    }
    size_t n = std::min({size, s.chunk, s.input.size() - s.done});
    if (s.fail_at != std::string::npos)
        n = std::min(n, s.fail_at - s.done);
    std::memcpy(data, s.input.data() + s.done, n);
    s.done += n;
    return static_cast<long>(n);
}

struct outcome {
    std::vector<std::string> lines; // a line too long to keep as "#LENGTH"
    bool failed = false, cut = false;
    int error = 0;
};

outcome read_all(script &s)
{
    g_script = &s;
    line_reader in(0, nullptr, scripted_read);
    outcome o;
    line l;
    while (in.next(l))
        o.lines.push_back(l.size == l.length ? std::string(l.data, l.size) : "#" + std::to_string(l.length));
    o.failed = in.failed();
    o.cut = in.cut();
    o.error = in.error();
    g_script = nullptr;
    return o;
}

// The lines whose LF lies within the first n bytes of input.
std::vector<std::string> ended_lines(std::string_view input, size_t n)
{
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < n; ++i) {
        if (input[i] == '\n') {
            std::string_view l = input.substr(begin, i - begin);
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            lines.emplace_back(l);
            begin = i + 1;
        }
    }
    return lines;
}

} // namespace

TEST(LineReader, AReadErrorAfterAnyByteHandsOutOnlyTheLinesEndedBeforeIt)
{
    const std::string input = "PCI\\VEN_8086\nUSB\\VID_046D&PID_C52B\r\n\nACPI\\PNP0A08\nlast";
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{5}, input.size()}) {
        for (size_t n = 0; n <= input.size(); ++n) {
            script s{input, chunk, n};
            const outcome o = read_all(s);
            SCOPED_TRACE("reads of " + std::to_string(chunk) + " bytes, failing after " + std::to_string(n));
            EXPECT_EQ(o.lines, ended_lines(input, n));
            EXPECT_TRUE(o.failed);
            EXPECT_EQ(o.error, EIO);
            // Cut: bytes of a line were read but not its LF.
            const bool cut = n > 0 && input.rfind('\n', n - 1) != n - 1;
            EXPECT_EQ(o.cut, cut);
        }
        // Without an error, the last line counts without its LF.
        script s{input, chunk};
        const outcome o = read_all(s);
        std::vector<std::string> all = ended_lines(input, input.size());
        all.emplace_back("last");
        EXPECT_EQ(o.lines, all);
        EXPECT_FALSE(o.failed);
        EXPECT_FALSE(o.cut);
    }
}

TEST(LineReader, AReadErrorInALineTooLongToKeepHandsOutNothingOfIt)
{
    const size_t longer = line_reader::kMaxLine + 1000;
    const std::string input = "first\n" + std::string(longer, ':') + "\nnext\n";
    // The error falls in the kept part, just past it, in the counted part,
    // and just before the LF.
    for (const size_t n : {size_t{100}, 6 + line_reader::kMaxLine, 6 + line_reader::kMaxLine + 1, 6 + longer}) {
        script s{input, 4096, n};
        const outcome o = read_all(s);
        SCOPED_TRACE("failing after " + std::to_string(n));
        EXPECT_EQ(o.lines, std::vector<std::string>{"first"});
        EXPECT_TRUE(o.failed);
        EXPECT_TRUE(o.cut);
    }
    script s{input, 4096, 6 + longer + 1}; // just after the LF
    const outcome o = read_all(s);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"first", "#" + std::to_string(longer)}));
    EXPECT_TRUE(o.failed);
    EXPECT_FALSE(o.cut);
}
