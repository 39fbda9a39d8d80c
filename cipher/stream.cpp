#include "stream.h"

#include <cstring>

namespace valdrin {
namespace {

// Both directions step the running key through the same values, since both
// feed back the cipher byte: R = (R + c) * multiplier + addend, modulo 2^16.
// Unsigned 32-bit arithmetic keeps the product free of signed overflow.
// Returns the output length, or -1 when out_size cannot hold the input.
template <bool Encrypt>
ptrdiff_t run(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    const size_t n = in.size();
    if (out_size <= n)
        return -1;
    const auto mul = static_cast<uint32_t>(p.multiplier);
    const auto add = static_cast<uint32_t>(p.addend);
    auto r = static_cast<uint16_t>(p.key);
    size_t j = 0;
    // j never passes i, so in and out may be the same buffer.
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(in[i]);
        const auto produced = static_cast<uint8_t>(b ^ (r >> 8));
        if (produced != 0)
            out[j++] = static_cast<char>(produced);
        const uint8_t cipher = Encrypt ? produced : b;
        r = static_cast<uint16_t>((uint32_t{r} + cipher) * mul + add);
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
