// SPDX-License-Identifier: MIT
// decrypt_many, exported by the WebAssembly modules beside the C interface:
// many codes decrypted in one call, so that a host whose every call into
// the module costs a crossing (the npm package's decryptMany) pays one per
// batch rather than one per code. Each code gets the reading and the checks
// valdrin_decrypt gives it (check_code), over its whole length: a zero byte
// of its own is a symbol outside the alphabet there.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "code.h"
#include "valdrin.h"

// count codes, code i at codes + i * stride with lengths[i] bytes (fewer
// than stride). Their texts go end to end into out (out_size bytes;
// count * VALDRIN_TEXT_MAX + 1 hold any), each without a terminator but the
// last, and lengths[i] becomes the length of text i. Returns count, or the
// index of the first code rejected, or the first whose text out may not
// hold; its length and those after it are left as they were, and the host
// asks the single calls why.
extern "C" size_t decrypt_many(const char *codes, size_t stride, uint32_t *lengths, size_t count, char *out,
                               size_t out_size)
{
    size_t at = 0;
    for (size_t i = 0; i < count; ++i, codes += stride) {
        const size_t length = lengths[i];
        // check_code writes a text of up to kMaxText bytes and its zero.
        if (length >= stride || out_size - at <= valdrin::kMaxText)
            return i;
        const ptrdiff_t n = valdrin::check_code({codes, length}, out + at, nullptr);
        if (n < 0)
            return i;
        lengths[i] = static_cast<uint32_t>(n);
        at += static_cast<size_t>(n);
    }
    return count;
}
