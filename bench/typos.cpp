// SPDX-License-Identifier: MIT
// How many typing slips the library catches and mends: every single-symbol
// substitution, adjacent transposition, dropped and added symbol of the codes
// of generated device IDs of every common enumerator, counted as rejected
// (valdrin_decrypt refuses the code), suspect (it decodes to a text that no
// device ID can be, valdrin_suspect) or silent (it decodes to a text that
// could be one), by kind of slip and by enumerator; then, over a random
// sample of the rejected and suspect slips of each kind, how often
// valdrin_suggest lists the original code, and first. Every generated ID,
// and the same ID in lower and in upper case, must not be suspect: the run
// fails when one is.
//
// usage: valdrin_typos [--ids N] [--sample N] [--seed S]
//   --ids     device IDs (default 12000), as many of each enumerator
//   --sample  rejected or suspect slips given to valdrin_suggest (default
//             12000), as many of each kind of slip
//   --seed    the generator's seed (default bench::kSeed)
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device_ids.h"
#include "valdrin.h"

namespace {

enum kind { substitution, transposition, dropped, added, look_alike, kKinds };
const char *const kKindNames[kKinds] = {"substitution", "transposition", "dropped symbol", "added symbol",
                                        "look-alike character"};
constexpr char kSymbols[] = "_.:+-/=@~]";
// A character a hand copying a code types for a symbol (';' for ':'), by
// the symbol's digit; '\0' where there is none.
constexpr char kLookAlikes[] = "\0,;*\0\\\"\0^[";
constexpr size_t kEnumeratorCount = std::size(bench::kEnumerators);

// The id indexes codes, ids and kinds alike. symbol is an index into kSymbols that apply reads for
// substituted and added symbols alone; the loops in main set it to 0 for the other two kinds.
struct slip {
    uint32_t id;
    uint8_t kind, symbol;
    uint16_t position;
};

// The code with the slip applied, into out (VALDRIN_CODE_MAX + 2 bytes).
void apply(const std::string &code, const slip &s, char *out)
{
    const size_t p = s.position, n = code.size();
    switch (s.kind) {
    case substitution:
        std::memcpy(out, code.data(), n + 1);
        out[p] = kSymbols[s.symbol];
        break;
    case transposition:
        std::memcpy(out, code.data(), n + 1);
        std::swap(out[p], out[p + 1]);
        break;
    case dropped:
        std::memcpy(out, code.data(), p);
        std::memcpy(out + p, code.data() + p + 1, n - p);
        break;
    case look_alike:
        std::memcpy(out, code.data(), n + 1);
        out[p] = kLookAlikes[s.symbol];
        break;
    default:
        std::memcpy(out, code.data(), p);
        out[p] = kSymbols[s.symbol];
        std::memcpy(out + p + 1, code.data() + p, n - p + 1);
        break;
    }
}

// Each judged slip raises total and exactly one of the other three, so rejected + suspect + silent
// equals total.
struct tally {
    unsigned long long total = 0, rejected = 0, suspect = 0, silent = 0;
};

// The counts nest: first is at most top3, top3 at most among, and among at most sampled.
struct mend_tally {
    unsigned long long sampled = 0, among = 0, first = 0, top3 = 0;
};

// An empty group gives 0 instead of a division by zero, as happens in the second table with
// --sample 0.
double percent(unsigned long long part, unsigned long long whole)
{
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Base 0 lets strtoull take decimal, 0x hexadecimal and leading-zero octal, so 0x10 is 16 and 010
// is 8. An empty value or trailing characters end the program with status 2.
unsigned long long number(const char *flag, const char *value)
{
    char *end = nullptr;
    const unsigned long long v = std::strtoull(value, &end, 0);
    if (end == value || *end != '\0') {
        std::fprintf(stderr, "valdrin_typos: %s takes a number, not '%s'\n", flag, value);
        std::exit(2);
    }
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    size_t count = 12000, sample_size = 12000;
    uint64_t seed = bench::kSeed;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 < argc && a == "--ids")
            count = number("--ids", argv[++i]);
        else if (i + 1 < argc && a == "--sample")
            sample_size = number("--sample", argv[++i]);
        else if (i + 1 < argc && a == "--seed")
            seed = number("--seed", argv[++i]);
        else {
            std::fprintf(stderr, "usage: valdrin_typos [--ids N] [--sample N] [--seed S]\n");
            return 2;
        }
    }

    std::vector<int> kinds;
    const std::vector<std::string> ids = bench::enumerator_ids(count, seed, &kinds);
    // No real ID is suspect, in the case it was made in or in one case.
    unsigned long long real = 0, false_suspects = 0;
    for (const std::string &id : ids) {
        std::string lower = id, upper = id;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        for (const std::string *t :
             {&id, static_cast<const std::string *>(&lower), static_cast<const std::string *>(&upper)}) {
            ++real;
            if (const int at = valdrin_suspect(t->c_str()); at != 0) {
                if (++false_suspects <= 10)
                    std::fprintf(stderr, "valdrin_typos: a real ID is suspect at byte %d: %s\n", at, t->c_str());
            }
        }
    }

    std::vector<std::string> codes;
    codes.reserve(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        // Readings spread over years, days and the clock, so that the headers vary.
        valdrin_time at{static_cast<unsigned short>(2020 + i % 8), static_cast<unsigned short>(1 + i % 12),
                        static_cast<unsigned short>(1 + i % 28),   static_cast<unsigned short>(i % 24),
                        static_cast<unsigned short>(i * 7 % 60),   static_cast<unsigned short>(i * 13 % 60),
                        static_cast<unsigned short>(i * 37 % 1000)};
        char code[VALDRIN_CODE_MAX + 1];
        const int n = valdrin_encrypt_from(ids[i].c_str(), &at, nullptr, code, sizeof code);
        if (n < 0) {
            std::fprintf(stderr, "valdrin_typos: %s: %s\n", ids[i].c_str(), valdrin_strerror(n));
            return 1;
        }
        codes.emplace_back(code, static_cast<size_t>(n));
    }

    // Every slip of every code; a reservoir for each kind of slip keeps a
    // uniform sample of its rejected and suspect ones.
    tally tallies[kKinds];
    std::vector<tally> by_family(kEnumeratorCount * kKinds);
    const size_t per_kind = sample_size / kKinds;
    std::vector<slip> samples[kKinds];
    unsigned long long caught[kKinds] = {};
    for (std::vector<slip> &v : samples)
        v.reserve(per_kind);
    bench::rng r(seed ^ 0x7970'6f73ULL);
    char typo[VALDRIN_CODE_MAX + 2];
    char text[VALDRIN_TEXT_MAX + 1];
    const auto judge = [&](uint32_t id, const slip &s) {
        apply(codes[id], s, typo);
        const int n = valdrin_decrypt(typo, text, sizeof text);
        const bool silent = n >= 0 && valdrin_suspect(text) == 0;
        for (tally *t : {&tallies[s.kind], &by_family[static_cast<size_t>(kinds[id]) * kKinds + s.kind]}) {
            ++t->total;
            ++(silent ? t->silent : n < 0 ? t->rejected : t->suspect);
        }
        if (silent)
            return;
        std::vector<slip> &sample = samples[s.kind];
        const unsigned long long seen = ++caught[s.kind];
        if (sample.size() < per_kind)
            sample.push_back(s);
        else if (const uint64_t j = r.next() % seen; j < per_kind)
            sample[j] = s;
    };
    for (uint32_t id = 0; id < codes.size(); ++id) {
        const std::string &c = codes[id];
        const auto n = static_cast<uint16_t>(c.size());
        for (uint16_t p = 0; p < n; ++p)
            for (uint8_t d = 0; d < 10; ++d)
                if (kSymbols[d] != c[p])
                    judge(id, {id, substitution, d, p});
        for (uint16_t p = 0; p + 1 < n; ++p)
            if (c[p] != c[p + 1])
                judge(id, {id, transposition, 0, p});
        for (uint16_t p = 0; p < n; ++p)
            judge(id, {id, dropped, 0, p});
        for (uint16_t p = 0; p <= n; ++p)
            for (uint8_t d = 0; d < 10; ++d)
                judge(id, {id, added, d, p});
        for (uint16_t p = 0; p < n; ++p)
            for (uint8_t d = 0; d < 10; ++d)
                if (kSymbols[d] == c[p] && kLookAlikes[d] != '\0')
                    judge(id, {id, look_alike, d, p});
    }

    mend_tally by_kind[kKinds], by_enumerator[kEnumeratorCount], all;
    std::vector<valdrin_suggestion> found(16);
    double seconds = 0;
    unsigned long long listed = 0;
    std::vector<slip> sample;
    for (const std::vector<slip> &v : samples)
        sample.insert(sample.end(), v.begin(), v.end());
    for (const slip &s : sample) {
        apply(codes[s.id], s, typo);
        const auto start = std::chrono::steady_clock::now();
        int n = valdrin_suggest(typo, found.data(), found.size());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (n > static_cast<int>(found.size())) {
            found.resize(static_cast<size_t>(n));
            n = valdrin_suggest(typo, found.data(), found.size());
        }
        listed += static_cast<unsigned long long>(n > 0 ? n : 0);
        int rank = -1;
        for (int k = 0; k < n && rank < 0; ++k)
            if (codes[s.id] == found[static_cast<size_t>(k)].code)
                rank = k;
        for (mend_tally *t : {&by_kind[s.kind], &by_enumerator[kinds[s.id]], &all}) {
            ++t->sampled;
            t->among += rank >= 0 ? 1 : 0;
            t->first += rank == 0 ? 1 : 0;
            t->top3 += rank >= 0 && rank < 3 ? 1 : 0;
        }
    }

    std::printf("%zu device IDs (seed %#llx), %zu of each of:", ids.size(), static_cast<unsigned long long>(seed),
                ids.size() / kEnumeratorCount);
    for (const char *e : bench::kEnumerators)
        std::printf(" %s", e);
    std::printf(
        "\n\n| slip | slips | rejected | suspect | silent | rejected or suspect |\n|---|---:|---:|---:|---:|---:|\n");
    tally st; // substitutions and transpositions, the target's share
    for (int k = 0; k < kKinds; ++k) {
        const tally &t = tallies[k];
        std::printf("| %s | %llu | %.2f%% | %.2f%% | %.2f%% | %.2f%% |\n", kKindNames[k], t.total,
                    percent(t.rejected, t.total), percent(t.suspect, t.total), percent(t.silent, t.total),
                    percent(t.rejected + t.suspect, t.total));
        if (k == substitution || k == transposition) {
            st.total += t.total;
            st.rejected += t.rejected;
            st.suspect += t.suspect;
            st.silent += t.silent;
        }
    }
    std::printf("| substitution or transposition | %llu | %.2f%% | %.2f%% | **%.2f%%** (target <= 0.65%%) | %.2f%% |\n",
                st.total, percent(st.rejected, st.total), percent(st.suspect, st.total), percent(st.silent, st.total),
                percent(st.rejected + st.suspect, st.total));

    std::printf(
        "\nSilent after a substitution or transposition, by enumerator\n\n| enumerator | substitution | "
        "transposition | substitution or transposition |\n|---|---:|---:|---:|\n");
    for (size_t e = 0; e < kEnumeratorCount; ++e) {
        const tally &sub = by_family[e * kKinds + substitution], &tr = by_family[e * kKinds + transposition];
        std::printf("| %s | %.2f%% | %.2f%% | %.2f%% |\n", bench::kEnumerators[e], percent(sub.silent, sub.total),
                    percent(tr.silent, tr.total), percent(sub.silent + tr.silent, sub.total + tr.total));
    }
    std::printf("\nReal IDs suspect: %llu of %llu (each ID as made, in lower case and in upper case; target 0)\n",
                false_suspects, real);

    std::printf(
        "\n%llu rejected or suspect slips sampled at random, as many of each kind; valdrin_suggest listed %.1f codes "
        "each on average, "
        "in %.0f us a call\n\n| slips of | sampled | original among the suggestions | first | in the first three "
        "|\n|---|---:|---:|---:|---:|\n",
        all.sampled, all.sampled == 0 ? 0.0 : static_cast<double>(listed) / static_cast<double>(all.sampled),
        all.sampled == 0 ? 0.0 : 1e6 * seconds / static_cast<double>(all.sampled));
    const auto row = [](const char *name, const mend_tally &t) {
        std::printf("| %s | %llu | %.2f%% | %.2f%% | %.2f%% |\n", name, t.sampled, percent(t.among, t.sampled),
                    percent(t.first, t.sampled), percent(t.top3, t.sampled));
    };
    for (int k = 0; k < kKinds; ++k)
        row(kKindNames[k], by_kind[k]);
    std::printf("| (target for each kind of slip: first >= 99.5%%) | | | | |\n");
    for (size_t e = 0; e < kEnumeratorCount; ++e)
        row(bench::kEnumerators[e], by_enumerator[e]);
    std::printf("| all | %llu | **%.2f%%** (target >= 99.9%%) | **%.2f%%** (target >= 95%%) | %.2f%% |\n", all.sampled,
                percent(all.among, all.sampled), percent(all.first, all.sampled), percent(all.top3, all.sampled));
    return false_suspects == 0 ? 0 : 1;
}
