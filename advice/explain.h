// SPDX-License-Identifier: MIT
// The one sentence for what is wrong with a code string: why the checked
// reader rejects it, or which byte of its text no device ID holds. Every
// front end shows this sentence, framed its own way.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "code.h"

namespace valdrin {

// Room for the longest sentence and its terminating zero.
inline constexpr size_t kSentenceSize = 256;

// A sentence built in place in kSentenceSize bytes; what does not fit is
// cut, which the tests rule out by measuring the longest.
class sentence_writer {
public:
    explicit sentence_writer(char *out) : out_(out) { out_[0] = '\0'; }

    sentence_writer &operator<<(std::string_view s)
    {
        const size_t n = s.size() < kSentenceSize - 1 - size_ ? s.size() : kSentenceSize - 1 - size_;
        std::memcpy(out_ + size_, s.data(), n);
        size_ += n;
        out_[size_] = '\0';
        return *this;
    }
    sentence_writer &operator<<(const char *s) { return *this << std::string_view(s); }
    sentence_writer &operator<<(size_t v)
    {
        char digits[20];
        size_t n = 0;
        do {
            digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        return *this << std::string_view(digits + sizeof digits - n, n);
    }
    size_t size() const { return size_; }

private:
    char *out_;
    size_t size_ = 0;
};

// A character as a sentence names it: '#', a space, a comma, byte 0xC3.
void put_char(sentence_writer &s, unsigned char c);

// The sentence for code into out (kSentenceSize bytes), the empty one when
// the code is accepted with a text that can be a device ID; the fault
// diagnose_code finds in *fault. Returns the sentence's length.
size_t explain_code(std::string_view code, code_fault *fault, char *out);

} // namespace valdrin
