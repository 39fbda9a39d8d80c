// SPDX-License-Identifier: MIT
// The one sentence for what is wrong with a code string: why the checked
// reader rejects it, or which byte of its text no device ID holds. Every
// front end shows this sentence, framed its own way.
#pragma once

#include <cstddef>
#include <string_view>

#include "code.h"

namespace valdrin {

// Room for the longest sentence and its terminating zero.
inline constexpr size_t kSentenceSize = 256;

// The sentence for code into out (kSentenceSize bytes), the empty one when
// the code is accepted with a text that can be a device ID; the fault
// diagnose_code finds in *fault. Returns the sentence's length.
size_t explain_code(std::string_view code, code_fault *fault, char *out);

// The sentence explain_code gives a code of n symbols for its length alone,
// and its fault in *fault: for a code too long to hold, whose length is all
// that is known of it. The empty sentence for a length a writer makes.
size_t explain_code_length(size_t n, code_fault *fault, char *out);

// The sentence for what keeps text (the first kTimeTextMax + 1 bytes do) from
// naming a reading, as read_time_text reads it, into out (kSentenceSize
// bytes): where it leaves the form, the field no calendar has and its
// position (February 2024 has no day 30), or the UTC time outside the
// readings; the empty sentence for a reading. Returns its length.
size_t explain_time_text(std::string_view text, char *out);

} // namespace valdrin
