// SPDX-License-Identifier: MIT
// decrypt_many, exported by the WebAssembly modules beside the C interface:
// many codes decrypted in one call, so that a host whose every call into
// the module costs a crossing (the npm package's decryptMany) pays one per
// batch rather than one per code. It calls valdrin_decrypt for each code,
// so every code gets exactly the reading and the checks of a single call.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "valdrin.h"

// count codes, code i at codes + i * stride with lengths[i] bytes and a zero
// after them. Their texts go end to end into out (out_size bytes, at most
// count * VALDRIN_TEXT_MAX + 1 needed), each without a terminator but the
// last, and lengths[i] becomes the length of text i. Returns count, or the
// index of the first code rejected (one that holds a zero byte of its own
// too); its length and those after it are left as they were, and the host
// asks the single calls why.
extern "C" size_t decrypt_many(const char *codes, size_t stride, uint32_t *lengths, size_t count, char *out,
                               size_t out_size)
{
    size_t at = 0;
    for (size_t i = 0; i < count; ++i, codes += stride) {
        const size_t length = lengths[i];
        if (length >= stride || strnlen(codes, length + 1) != length)
            return i;
        const int n = valdrin_decrypt(codes, out + at, out_size - at);
        if (n < 0)
            return i;
        lengths[i] = static_cast<uint32_t>(n);
        at += static_cast<size_t>(n);
    }
    return count;
}
