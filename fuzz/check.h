// SPDX-License-Identifier: MIT
// What every fuzz target shares: a check that stops the run with a message,
// and heap buffers of an exact size, so AddressSanitizer catches a write or
// read one byte past them, filled with a pattern so that a write that should
// not have happened shows too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

// The input being replayed, when the replay program runs the target; named
// in the message of a failed check.
inline const char *current_input = nullptr;

[[noreturn]] inline void fail(const char *what, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    if (current_input != nullptr)
        std::fprintf(stderr, "input: %s\n", current_input);
    std::fflush(stderr);
    std::abort();
}

inline constexpr char kUnwritten = '\xa5';

class exact_buffer {
public:
    explicit exact_buffer(size_t size) : bytes_(new char[size]), size_(size)
    {
        std::memset(bytes_.get(), kUnwritten, size);
    }
    char *data() { return bytes_.get(); }
    size_t size() const { return size_; }
    // Whether every byte from position from on still holds the fill pattern.
    bool unwritten_from(size_t from) const
    {
        for (size_t i = from; i < size_; ++i)
            if (bytes_[i] != kUnwritten)
                return false;
        return true;
    }
    // The NUL-terminated text at the start; the whole buffer if it has no zero.
    std::string_view text() const { return {bytes_.get(), strnlen(bytes_.get(), size_)}; }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
};

// A copy of the input as a C string in a buffer of exactly its size plus the
// terminating zero; the string ends at the input's first zero byte.
inline exact_buffer c_string(const uint8_t *data, size_t size)
{
    exact_buffer s(size + 1);
    if (size != 0)
        std::memcpy(s.data(), data, size);
    s.data()[size] = '\0';
    return s;
}

} // namespace fuzz

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : ::fuzz::fail(#cond, __FILE__, __LINE__))
