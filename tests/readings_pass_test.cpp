// SPDX-License-Identifier: MIT
// valdrin_readings fills the caller's array in one pass over the readings;
// it used to count them first and then refill 32 at a time, enumerating
// from the start for each batch. Over generated parameters, and for
// capacities on either side of every batch boundary, the one pass gives
// what the batched enumeration gave: the same count, the same readings in
// the same order, and nothing written past max.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "reading.h"
#include "support.h"
#include "valdrin.h"

using namespace valdrin;
using valdrin_test::guarded;

namespace {

// The enumeration as valdrin_readings did it before.
int batched_readings(const valdrin_params &params, valdrin_time *readings, size_t max)
{
    const cipher_params p{params.key, params.multiplier, params.addend};
    const size_t count = readings_of(p, nullptr, 0, 0);
    const size_t wanted = count < max ? count : max;
    utc_reading batch[32];
    for (size_t done = 0; done < wanted; done += std::size(batch)) {
        readings_of(p, batch, std::size(batch), done);
        for (size_t i = done; i < wanted && i < done + std::size(batch); ++i) {
            const utc_reading &r = batch[i - done];
            readings[i] = {r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
        }
    }
    return static_cast<int>(count);
}

void expect_same(const valdrin_params &p, size_t max)
{
    std::vector<valdrin_time> expected(max + 1);
    const int count = batched_readings(p, expected.data(), max);
    guarded out((max + 1) * sizeof(valdrin_time));
    ASSERT_EQ(valdrin_readings(&p, reinterpret_cast<valdrin_time *>(out.data()), max), count)
        << p.key << ' ' << p.multiplier << ' ' << p.addend;
    const size_t written = static_cast<size_t>(count) < max ? static_cast<size_t>(count) : max;
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), written * sizeof(valdrin_time)), 0)
        << p.key << ' ' << p.multiplier << ' ' << p.addend << ", max " << max;
    EXPECT_TRUE(out.untouched_from(written * sizeof(valdrin_time))) << "max " << max;
}

TEST(ReadingsPass, SameAsTheBatchedEnumeration)
{
    VALDRIN_SEEDED_RNG(rng);
    std::uniform_int_distribution<int32_t> key(kKeyMin, kKeyMax), multiplier(kMultiplierMin, kMultiplierMax),
        addend(kAddendMin, kAddendMax);
    std::uniform_int_distribution<int64_t> when(0, 910670515199999 + 11644473600000);
    for (int round = 0; round < 400; ++round) {
        // A writer's header from anywhere in the calendar, and parameters
        // drawn field by field, most of which no reading gives.
        utc_reading t;
        ASSERT_TRUE(reading_from_unix_ms(when(rng) - 11644473600000, &t));
        const cipher_params made = code_params(t);
        for (const valdrin_params &p : {valdrin_params{made.key, made.multiplier, made.addend},
                                        valdrin_params{key(rng), multiplier(rng), addend(rng)}}) {
            const int count = valdrin_readings(&p, nullptr, 0);
            ASSERT_GE(count, 0);
            const size_t n = static_cast<size_t>(count);
            std::vector<size_t> maxes = {0, 1, 31, 32, 33, 64, 65, n, n + 1, n + 40};
            if (n > 0)
                maxes.push_back(n - 1);
            maxes.push_back(std::uniform_int_distribution<size_t>(0, n + 2)(rng));
            for (const size_t max : maxes) {
                expect_same(p, max);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

} // namespace
