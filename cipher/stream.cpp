// SPDX-License-Identifier: MIT
#include "stream.h"

namespace valdrin {

ptrdiff_t stream_decrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    // The false argument feeds back the input byte and skips the tail clearing.
    return run_stream<false>(in, out, out_size, p);
}

} // namespace valdrin
