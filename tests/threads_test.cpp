// SPDX-License-Identifier: MIT
// Sixteen threads at once through every call: nothing is shared and
// writable, so each sees exactly the answers it would see alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "valdrin.h"

namespace {

constexpr int kThreads = 16;

TEST(Threads, RoundTripsAtOnce)
{
    const uint64_t seed = valdrin_test::test_seed();
    SCOPED_TRACE("VALDRIN_SEED=" + std::to_string(seed));
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    const valdrin_time fixed{2024, 5, 17, 13, 45, 30, 123};
    char expected[VALDRIN_CODE_MAX + 1];
    ASSERT_EQ(valdrin_encrypt_at("", &fixed, expected, sizeof expected), 39);
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back([&, id] {
            std::mt19937_64 rng(seed + static_cast<uint64_t>(id));
            ++ready;
            while (ready.load() < kThreads) // start together
                std::this_thread::yield();
            for (int round = 0; round < 300; ++round) {
                const std::string text = valdrin_test::random_text(rng, rng() % (VALDRIN_TEXT_MAX + 1));
                char code[VALDRIN_CODE_MAX + 1], back[VALDRIN_TEXT_MAX + 1];
                bool ok = valdrin_encrypt(text.c_str(), code, sizeof code) == static_cast<int>(39 + 3 * text.size());
                ok = ok && valdrin_decrypt(code, back, sizeof back) == static_cast<int>(text.size()) && text == back;
                ok = ok && cl_encrypt(text.c_str(), code) == code && std::strlen(code) == 39 + 3 * text.size();
                ok = ok && cl_decrypt(code, back) == back && text == back;
                valdrin_params p;
                ok = ok && valdrin_inspect(code, &p) == VALDRIN_OK && p.key >= 256 && p.key <= 999;
                // A fixed reading gives the same code on every thread.
                ok = ok && valdrin_encrypt_at("", &fixed, code, sizeof code) == 39 &&
                     std::strcmp(code, expected) == 0 && valdrin_decrypt(code, back, sizeof back) == 0;
                ok = ok && valdrin_strerror(VALDRIN_E_BODY)[0] != '\0';
                if (!ok)
                    ++failures;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
