#include "stream.h"

#include <cstring>

namespace valdrin {
namespace {

// R = (R + c) * multiplier + addend, modulo 2^16, c the cipher byte.
// Unsigned 32-bit arithmetic keeps the product free of signed overflow.
inline uint16_t advance(uint16_t r, uint8_t c, uint32_t mul, uint32_t add)
{
    return static_cast<uint16_t>((uint32_t{r} + c) * mul + add);
}

inline uint8_t keystream(uint16_t r) { return static_cast<uint8_t>(r >> 8); }

} // namespace

ptrdiff_t stream_encrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    const size_t n = in.size();
    if (out_size <= n)
        return -1;
    const uint32_t mul = static_cast<uint32_t>(p.multiplier);
    const uint32_t add = static_cast<uint32_t>(p.addend);
    uint16_t r = static_cast<uint16_t>(p.key);
    size_t j = 0;
    // j never passes i, so in and out may be the same buffer.
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(in[i]) ^ keystream(r);
        if (c != 0)
            out[j++] = static_cast<char>(c);
        r = advance(r, c, mul, add);
    }
    std::memset(out + j, 0, n - j);
    out[j] = '\0';
    return static_cast<ptrdiff_t>(j);
}

ptrdiff_t stream_decrypt(std::string_view in, char *out, size_t out_size, cipher_params p)
{
    const size_t n = in.size();
    if (out_size <= n)
        return -1;
    const uint32_t mul = static_cast<uint32_t>(p.multiplier);
    const uint32_t add = static_cast<uint32_t>(p.addend);
    uint16_t r = static_cast<uint16_t>(p.key);
    size_t j = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = static_cast<uint8_t>(in[i]);
        const uint8_t plain = c ^ keystream(r);
        if (plain != 0)
            out[j++] = static_cast<char>(plain);
        r = advance(r, c, mul, add);
    }
    out[j] = '\0';
    return static_cast<ptrdiff_t>(j);
}

} // namespace valdrin
