// SPDX-License-Identifier: MIT
// Searches master parameters for the header cipher.
//
// A header field loses a byte wherever a character of its text equals its
// keystream byte; the writer then has to try another clock reading. Good
// master parameters make the key field lossless for every code key 256..999
// and let the multiplier and addend fields lose a byte at as few readings of
// a year as possible.
//
//   find_master [--year Y] [--tries N] [--seed S]     search, print the best
//   find_master --check KEY MULTIPLIER ADDEND [--year Y]   report one triple
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "code.h"
#include "codec.h"
#include "test_support.h"
#include "reading.h"

using namespace valdrin;

namespace {

bool field_loses(int32_t value, unsigned width, cipher_params master)
{
    char text[12];
    char cipher[12];
    const ptrdiff_t n = pad_decimal(value, width, text, sizeof text);
    return stream_encrypt({text, static_cast<size_t>(n)}, cipher, sizeof cipher, master) != n;
}

bool key_field_lossless(cipher_params master)
{
    for (int32_t k = kKeyMin; k <= kKeyMax; ++k)
        if (field_loses(k, 3, master))
            return false;
    return true;
}

int32_t multiplier_base(int year, int month, int day)
{
    return code_params(
               {static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day), 0, 0, 0, 256})
               .multiplier -
           11 * 256;
}

// Share of all millisecond readings of a year at which the multiplier or the
// addend field loses a byte.
double loss_share(cipher_params master, int year)
{
    std::vector<int32_t> day_base;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d)
            if (calendar_valid(
                    {static_cast<uint16_t>(year), static_cast<uint16_t>(m), static_cast<uint16_t>(d), 0, 0, 0, 0}))
                day_base.push_back(multiplier_base(year, m, d));
    // Seconds of the day by their addend contribution (hour * 1380 + ...).
    std::vector<int> seconds(23 * 1380 + 59 * 60 + 60, 0);
    for (int h = 0; h < 24; ++h)
        for (int mi = 0; mi < 60; ++mi)
            for (int s = 0; s < 60; ++s)
                ++seconds[static_cast<size_t>((h * 23 + mi) * 60 + s)];
    std::vector<char> bad_addend(kAddendMax + 1);
    for (int32_t a = kAddendMin; a <= kAddendMax; ++a)
        bad_addend[static_cast<size_t>(a)] = field_loses(a, 5, master);
    double total = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        const int32_t k = code_key(ms);
        int bad_m = 0;
        for (int32_t base : day_base)
            bad_m += field_loses(base + 11 * k, 5, master);
        long bad_a = 0;
        for (size_t s = 0; s < seconds.size(); ++s)
            if (seconds[s] != 0 && bad_addend[s + static_cast<size_t>(11 * k)])
                bad_a += seconds[s];
        const double fm = static_cast<double>(bad_m) / static_cast<double>(day_base.size());
        const double fa = static_cast<double>(bad_a) / 86400.0;
        total += 1 - (1 - fm) * (1 - fa);
    }
    return total / 1000;
}

// A quick estimate: lossy values among the year's multipliers and all addends.
long rough_score(cipher_params master, int year, long give_up)
{
    const int32_t lo = multiplier_base(year, 1, 1) + 11 * kKeyMin;
    const int32_t hi = multiplier_base(year, 12, 31) + 11 * kKeyMax;
    long bad = 0;
    for (int32_t m = lo; m <= hi && bad <= give_up; ++m)
        bad += field_loses(m, 5, master);
    for (int32_t a = kAddendMin; a <= kAddendMax && bad <= give_up; a += 1)
        bad += field_loses(a, 5, master);
    return bad;
}

uint64_t next_random(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

void report(cipher_params m, int year)
{
    std::printf(
        "key %d multiplier %d addend %d: key field lossless: %s; "
        "multiplier or addend field loses a byte at %.5f%% of the readings of %d\n",
        m.key, m.multiplier, m.addend, key_field_lossless(m) ? "yes" : "no", 100 * loss_share(m, year), year);
}

int usage()
{
    std::fprintf(stderr,
                 "usage: find_master [--year Y] [--tries N] [--seed S]\n"
                 "       find_master --check KEY MULTIPLIER ADDEND [--year Y]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    int year = 2026;
    long tries = 200000;
    uint64_t seed = 1;
    bool check = false;
    cipher_params given{};
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--year" && i + 1 < argc)
            year = std::atoi(argv[++i]);
        else if (a == "--tries" && i + 1 < argc)
            tries = std::atol(argv[++i]);
        else if (a == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--check" && i + 3 < argc) {
            check = true;
            given = {std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3])};
            i += 3;
        } else
            return usage();
    }
    if (year < 1893 || year > 2146)
        return usage();
    if (check) {
        report(given, year);
        return 0;
    }
    std::printf("searching %ld random triples, seed %llu, year %d\n", tries, static_cast<unsigned long long>(seed),
                year);
    uint64_t state = seed;
    cipher_params best{};
    long best_score = -1;
    for (long t = 0; t < tries; ++t) {
        const uint64_t r = next_random(state);
        const cipher_params m{static_cast<int32_t>(r & 0xffff), static_cast<int32_t>((r >> 16) & 0xffff),
                              static_cast<int32_t>((r >> 32) & 0xffff)};
        // An odd multiplier above 256 keeps every bit of the running key in
        // play; smaller or even ones would make a lossless triple cheap but
        // the header stream nearly linear.
        if (m.multiplier % 2 == 0 || m.multiplier < 257 || !key_field_lossless(m))
            continue;
        const long give_up = best_score < 0 ? 1L << 30 : best_score - 1;
        const long score = rough_score(m, year, give_up);
        if (score <= give_up) {
            best = m;
            best_score = score;
            std::printf("  try %ld: %ld lossy values\n", t, score);
            if (score == 0)
                break;
        }
    }
    if (best_score < 0) {
        std::printf("no triple with a lossless key field found\n");
        return 1;
    }
    report(best, year);
    return 0;
}
