// SPDX-License-Identifier: MIT
// Sixteen threads at once through every call: what is shared and writable
// (the tables of likely readings) changes no answer, so each sees exactly
// the answers it would see alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "valdrin.h"

namespace {

// Both the number of threads started and the count the start barrier waits for, so the two cannot
// drift apart.
constexpr int kThreads = 16;

TEST(Threads, RoundTripsAtOnce)
{
    const uint64_t seed = valdrin_test::test_seed();
    SCOPED_TRACE("VALDRIN_SEED=" + std::to_string(seed));
    std::atomic<int> failures{0};
    // Each thread adds itself and then yields until all 16 have done so, which makes the calls
    // overlap instead of running one thread after another.
    std::atomic<int> ready{0};
    const valdrin_time fixed{2024, 5, 17, 13, 45, 30, 123};
    char expected[VALDRIN_CODE_MAX + 1];
    // An empty text gives a code of 39 characters. The answer is worked out before the threads
    // start, and they only read it.
    ASSERT_EQ(valdrin_encrypt_at("", &fixed, expected, sizeof expected), 39);
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back([&, id] {
            // Each thread owns its generator, since std::mt19937_64 may not be shared without a
            // lock. Adding id gives the threads different texts that still repeat from the one
            // printed seed.
            std::mt19937_64 rng(seed + static_cast<uint64_t>(id));
            ++ready;
            while (ready.load() < kThreads) // start together
                std::this_thread::yield();
            for (int round = 0; round < 300; ++round) {
                // The + 1 lets the longest text be drawn too. No byte is zero, so c_str() carries
                // the whole text.
                const std::string text = valdrin_test::random_text(rng, rng() % (VALDRIN_TEXT_MAX + 1));
                char code[VALDRIN_CODE_MAX + 1], back[VALDRIN_TEXT_MAX + 1];
                // Three characters for each byte on top of the 39: a text of 10 bytes gives 69.
                // From here on, the first step that fails skips the rest of the round.
                bool ok = valdrin_encrypt(text.c_str(), code, sizeof code) == static_cast<int>(39 + 3 * text.size());
                ok = ok && valdrin_decrypt(code, back, sizeof back) == static_cast<int>(text.size()) && text == back;
                // These two calls are given no capacity, so the buffers must have room for the
                // longest code and text.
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
    // Read after every join, when no thread can still add to it.
    EXPECT_EQ(failures.load(), 0);
}

// The calls about what a text is for, on every thread at once over the same
// mistyped code: each thread gets the answers one thread gets.
TEST(Threads, TrustCallsAtOnce)
{
    const valdrin_time made{2024, 5, 17, 19, 35, 0, 0};
    char code[VALDRIN_CODE_MAX + 1];
    valdrin_time used;
    ASSERT_GT(valdrin_encrypt_from("PCI\\VEN_8086&DEV_15B8", &made, &used, code, sizeof code), 0);
    std::string typo = code;
    // Either branch changes the character, whatever the code holds at this place.
    typo[59] = typo[59] == '_' ? '.' : '_';
    valdrin_suggestion want[4];
    const int n = valdrin_suggest(typo.c_str(), want, 4);
    // At least one suggestion is needed, because the threads compare the first one.
    ASSERT_GE(n, 1);
    char sentence[VALDRIN_SENTENCE_SIZE];
    const int words = valdrin_explain(typo.data(), typo.size(), nullptr, sentence, sizeof sentence);
    valdrin_params p;
    ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
    // Ten minutes after the time the code was made from.
    const valdrin_time now{2024, 5, 17, 19, 45, 0, 0};
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    const int m = valdrin_likely(&p, &now, likely, VALDRIN_LIKELY_MAX);
    ASSERT_GE(m, 1);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The expected answers above were worked out on one thread and are captured by reference; the
    // threads only read them and write to buffers of their own.
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                valdrin_suggestion got[4];
                bool ok = valdrin_suggest(typo.c_str(), got, 4) == n && std::strcmp(got[0].code, want[0].code) == 0;
                char s[VALDRIN_SENTENCE_SIZE];
                ok = ok && valdrin_explain(typo.data(), typo.size(), nullptr, s, sizeof s) == words &&
                     std::strcmp(s, sentence) == 0;
                valdrin_time r[VALDRIN_LIKELY_MAX];
                ok = ok && valdrin_likely(&p, &now, r, VALDRIN_LIKELY_MAX) == m && r[0].minute == likely[0].minute;
                // Reached only when the suggestions matched, so got[0] is filled in.
                ok = ok && valdrin_suspect(got[0].text) == 0;
                if (!ok)
                    ++failures;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

namespace {

// Sixteen threads reading lines with their likely readings and writing
// their records at once, over a few headers asked at two times now: the
// tables of likely readings and of the records' likely members are shared,
// so threads take over one another's slots while others read them; each
// record must be the one the line gets alone.
TEST(Threads, LikelyRecordsAtOnce)
{
    // Times now whose likely readings differ: ten minutes after, and a
    // century before, where the header's likely reading is another.
    const valdrin_time nows[] = {{2024, 5, 17, 14, 0, 0, 0}, {1900, 1, 1, 0, 0, 0, 0}};
    std::vector<std::string> lines;
    for (unsigned short minute = 0; minute < 6; ++minute)
        for (const char *id : {"PCI\\VEN_8086&DEV_15B8", "USB\\VID_046D&PID_C52B", "ACPI\\PNP0A08"}) {
            const valdrin_time at{2024, 5, 17, 13, minute, 30, static_cast<unsigned short>(100 + minute)};
            char code[VALDRIN_CODE_MAX + 1];
            if (valdrin_encrypt_at(id, &at, code, sizeof code) > 0)
                lines.push_back(code);
        }
    ASSERT_GE(lines.size(), 6u);
    const auto record_of = [](const std::string &line, const valdrin_time &now) {
        static thread_local valdrin_verdict v;
        static thread_local char out[VALDRIN_RECORD_SIZE];
        valdrin_read_line(line.data(), line.size(), &now, VALDRIN_READ_LIKELY, &v);
        const int n = valdrin_record(&v, "line", 1, 0, out, sizeof out);
        return n > 0 ? std::string(out, static_cast<size_t>(n)) : std::string("(no record)");
    };
    std::vector<std::string> alone[2];
    for (int k = 0; k < 2; ++k)
        for (const std::string &line : lines)
            alone[k].push_back(record_of(line, nows[k]));
    ASSERT_NE(alone[0], alone[1]);
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int id = 0; id < kThreads; ++id)
        threads.emplace_back([&, id] {
            ++ready;
            while (ready.load() < kThreads) // start together
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round) {
                const size_t k = static_cast<size_t>((round / 7 + id) % 2);
                const size_t i = static_cast<size_t>(round + id) % lines.size();
                if (record_of(lines[i], nows[k]) != alone[k][i])
                    ++failures;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
