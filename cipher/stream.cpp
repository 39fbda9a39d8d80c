// SPDX-License-Identifier: MIT
#include "stream.h"

#include <cstring>

namespace valdrin {
namespace {

// Returns the output length, or -1 when out_size cannot hold the input.
template <bool Encrypt> ptrdiff_t run(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    const size_t n = in.size();
    if (out_size <= n)
        return -1;
    const key_step step(p);
    uint32_t r = first_key(p);
    size_t j = 0;
    // j never passes i, so in and out may be the same buffer.
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(in[i]);
        const auto produced = static_cast<uint8_t>(b ^ keystream_byte(r));
        if (produced != 0)
            out[j++] = static_cast<char>(produced);
        const uint8_t cipher = Encrypt ? produced : b;
        r = step(r, cipher);
    }
    if (Encrypt) // the writer clears the first n bytes of its output
        std::memset(out + j, 0, n - j);
    out[j] = '\0';
    return static_cast<ptrdiff_t>(j);
}

} // namespace

ptrdiff_t stream_encrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    return run<true>(in, out, out_size, p);
}

ptrdiff_t stream_decrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    return run<false>(in, out, out_size, p);
}

} // namespace valdrin
