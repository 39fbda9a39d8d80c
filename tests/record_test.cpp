// SPDX-License-Identifier: MIT
// The record writer's quick parts against their plain forms: the runs of a
// JSON string found sixteen bytes a step, the likely member written from the
// table of members written before, the hexadecimal digits from a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "record.h"
#include "support.h"

using namespace valdrin;

namespace {

// A number below n, drawn from rng.
size_t below(std::mt19937_64 &rng, size_t n) { return static_cast<size_t>(rng() % n); }

// A byte as texts hold them: mostly printable ASCII, now and then one that
// a JSON string escapes.
char text_byte(std::mt19937_64 &rng)
{
    static const char kSpecial[] = {'"', '\\', '\n', '\r', '\t', '\0', '\x1f', '\x7f', '\x80', '\xff', ' ', '~'};
    if (below(rng, 8) == 0)
        return kSpecial[below(rng, sizeof kSpecial)];
    return static_cast<char>(0x20 + below(rng, 0x5f));
}

std::string written(void (*write)(json_writer &, const utc_reading *, size_t), const utc_reading *r, size_t n,
                    size_t capacity)
{
    std::vector<char> out(capacity + 1);
    json_writer w(out.data(), capacity);
    write(w, r, n);
    return w.overflow() ? "(overflow)" : std::string(out.data(), w.size());
}

} // namespace

TEST(RecordRuns, SixteenAtATimeAsByteByByte)
{
    // Every byte value at every place of a printable text of up to 40 bytes.
    for (size_t size = 1; size <= 40; ++size)
        for (size_t at = 0; at < size; ++at)
            for (int c = 0; c < 256; ++c) {
                std::string s(size, 'A');
                s[at] = static_cast<char>(c);
                ASSERT_EQ(json_plain_run(s), json_plain_run_bytewise(s)) << "byte " << c << " at " << at;
            }
    VALDRIN_SEEDED_RNG(rng);
    for (int round = 0; round < 20000; ++round) {
        std::string s(below(rng, 90), '\0');
        for (char &c : s)
            c = text_byte(rng);
        for (size_t from = 0; from <= s.size(); from += 1 + below(rng, 17)) {
            const std::string_view rest(s.data() + from, s.size() - from);
            ASSERT_EQ(json_plain_run(rest), json_plain_run_bytewise(rest)) << "\"" << s << "\" from " << from;
        }
    }
}

TEST(RecordLikely, FromTheTableAsWrittenAnew)
{
    VALDRIN_SEEDED_RNG(rng);
    // A few sets of readings asked again and again (the table's hits), and
    // sets that share their likely reading but not the rest.
    std::vector<std::vector<utc_reading>> sets;
    for (int k = 0; k < 40; ++k) {
        std::vector<utc_reading> r(1 + below(rng, kLikelyShown));
        for (utc_reading &t : r)
            t = {static_cast<uint16_t>(1601 + below(rng, 29227)), static_cast<uint16_t>(1 + below(rng, 12)),
                 static_cast<uint16_t>(1 + below(rng, 28)),       static_cast<uint16_t>(below(rng, 24)),
                 static_cast<uint16_t>(below(rng, 60)),           static_cast<uint16_t>(below(rng, 60)),
                 static_cast<uint16_t>(below(rng, 1000))};
        if (k % 5 == 4 && !sets.empty())
            r[0] = sets[below(rng, sets.size())][0];
        sets.push_back(r);
    }
    for (int round = 0; round < 5000; ++round) {
        const std::vector<utc_reading> &r = sets[round % 3 == 0 ? below(rng, sets.size()) : below(rng, 3)];
        const size_t n = round % 11 == 0 ? 1 + below(rng, r.size()) : r.size();
        const size_t capacity = round % 13 == 0 ? below(rng, 200) : 1024;
        ASSERT_EQ(written(write_likely, r.data(), n, capacity), written(write_likely_plain, r.data(), n, capacity))
            << "set of " << n << " readings, capacity " << capacity;
    }
}

TEST(RecordHex, EveryByte)
{
    std::string bytes, want;
    for (int c = 0; c < 256; ++c) {
        bytes.push_back(static_cast<char>(c));
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        want += pair;
    }
    char out[600];
    json_writer w(out, sizeof out);
    w.hex(bytes);
    ASSERT_FALSE(w.overflow());
    EXPECT_EQ(std::string(out, w.size()), want);
    json_writer small(out, 511);
    small.hex(bytes);
    EXPECT_TRUE(small.overflow());
}
