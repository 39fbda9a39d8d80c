#include <gtest/gtest.h>

#include <string>

#include "stream.h"

using namespace valdrin;

TEST(Stream, RestoresWhatLostNothing)
{
    const std::string text = "PCI\\VEN_8086&DEV_15B8";
    char cipher[64];
    char plain[64];
    for (int32_t key = 0; key < 2000; ++key) {
        const cipher_params p{key, 48976, 24839};
        const ptrdiff_t n = stream_encrypt(text, cipher, sizeof cipher, p);
        if (n != static_cast<ptrdiff_t>(text.size()))
            continue;
        ASSERT_EQ(stream_decrypt({cipher, static_cast<size_t>(n)}, plain, sizeof plain, p), n);
        ASSERT_EQ(plain, text);
    }
}
