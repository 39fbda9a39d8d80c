// SPDX-License-Identifier: MIT
// The library against the straightforward port and against two forms of
// AES-128-CTR, side by side in one run. scripts/bench.sh runs this with repetitions and prints
// the ratios; see README.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "code.h"
#include "device_ids.h"
#include "encrypt.h"
#include "likely.h"
#include "likely_reference.h"
#include "one_pass/one_pass.h"
#include "port.h"
#include "valdrin.h"
#ifdef VALDRIN_BENCH_AES
#  include "aes_reference.h"
#endif

namespace {

// Distinct device IDs, and texts of each length: more than the caches keep
// warm, and too many for a branch predictor to learn.
constexpr size_t kInputs = 10000;
// IDs of the scripted-clock share, each tried at every millisecond of a second.
constexpr size_t kScriptedIds = 1000;
constexpr size_t kLengths[] = {1, 10, 20, 40, 73};
// The fixed reading of the one-attempt case: 17 May 2024, 13:45:30.123 UTC.
constexpr valdrin_time kFixed = {2024, 5, 17, 13, 45, 30, 123};

// Calls of the latency case per repetition; --valdrin_latency_calls=N.
size_t g_latency_calls = 10000;
// --valdrin_write_inputs=FILE: the IDs and their codes, one pair a line
// (ID TAB code), for the WebAssembly benchmark to measure the same inputs.
const char *g_inputs_file = nullptr;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "valdrin_bench: set-up check failed: %s\n", what.c_str());
    std::abort();
}

port::reading to_port(const valdrin_time &t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// A code string for text: the first millisecond from the fixed reading on
// that carries it.
std::string code_for(const std::string &text, valdrin_time *at)
{
    valdrin_time t = kFixed;
    for (int k = 0; k < 1000; ++k) {
        t.millisecond = static_cast<unsigned short>((kFixed.millisecond + k) % 1000);
        char code[VALDRIN_CODE_MAX + 1];
        if (valdrin_encrypt_at(text.c_str(), &t, code, sizeof code) >= 0) {
            *at = t;
            return code;
        }
    }
    fail("no millisecond carries \"" + text + "\"");
}

struct inputs {
    std::vector<std::string> ids;
    std::vector<std::string> codes; // codes[i] decrypts to ids[i]
    std::vector<std::string> length_codes[std::size(kLengths)];
    std::vector<std::string> aes_codes; // the same IDs; both AES forms make these codes
    double scripted_multi_share = 0;    // attempts failing at a uniform millisecond
};

// The port must make the library's codes; the benchmarks are meaningless
// otherwise.
void check_port_against_library(const std::string &text, const valdrin_time &at, const std::string *code)
{
    char lib[VALDRIN_CODE_MAX + 1];
    const int n = valdrin_encrypt_at(text.c_str(), &at, lib, sizeof lib);
    char ported[260];
    const bool carried = port::attempt(text.c_str(), to_port(at), ported);
    if (carried != (n >= 0))
        fail("port and library disagree on whether \"" + text + "\" is carried");
    if (carried && std::strcmp(lib, ported) != 0)
        fail("port and library make different codes for \"" + text + "\"");
    if (code != nullptr) {
        char back[260];
        if (*code != lib || std::strcmp(port::decrypt(code->c_str(), back), text.c_str()) != 0)
            fail("the port does not decrypt the library's code for \"" + text + "\"");
    }
}

#ifdef VALDRIN_BENCH_AES
// Both AES forms must make the same code for every ID, decrypt it back, and
// refuse it with a character that is not a hex digit.
void check_aes(inputs &r)
{
    bench::aes_evp evp;
    bench::aes_ecb_ctr ecb;
    bench::rng nonces(bench::kSeed + 1);
    for (const std::string &id : r.ids) {
        const uint64_t nonce = nonces.next();
        char code[200], other[200], back[80];
        const int n = evp.encrypt(id.data(), id.size(), nonce, code);
        if (n < 0 || ecb.encrypt(id.data(), id.size(), nonce, other) != n || std::strcmp(code, other) != 0)
            fail("the two AES forms make different codes for \"" + id + "\"");
        const auto len = static_cast<int>(id.size());
        if (evp.decrypt(code, static_cast<size_t>(n), back) != len || id != back ||
            ecb.decrypt(code, static_cast<size_t>(n), back) != len || id != back)
            fail("an AES form does not round-trip \"" + id + "\"");
        r.aes_codes.push_back(code);
        for (const char bad : {'g', 'A', '/', ':', '\xff'}) {
            std::string wrong = code;
            wrong[id.size() % wrong.size()] = bad;
            if (evp.decrypt(wrong.data(), wrong.size(), back) != -1 ||
                ecb.decrypt(wrong.data(), wrong.size(), back) != -1)
                fail("an AES form takes a code that is not hex: " + wrong);
        }
    }
}
#endif

const inputs &make_inputs()
{
    static inputs in = [] {
        inputs r;
        r.ids = bench::device_ids(kInputs);
        if (std::unordered_set<std::string>(r.ids.begin(), r.ids.end()).size() != kInputs)
            fail("the device IDs are not distinct");
        for (const std::string &id : r.ids) {
            valdrin_time at;
            r.codes.push_back(code_for(id, &at));
            check_port_against_library(id, at, &r.codes.back());
            check_port_against_library(id, kFixed, nullptr);
        }
        for (size_t k = 0; k < std::size(kLengths); ++k)
            for (const std::string &text : bench::texts_of_length(kInputs, kLengths[k])) {
                valdrin_time at;
                r.length_codes[k].push_back(code_for(text, &at));
                check_port_against_library(text, at, &r.length_codes[k].back());
            }
        // Every millisecond of one second, for every ID: the share of first
        // attempts that fail is the share of calls that need another reading.
        size_t failed = 0;
        for (size_t k = 0; k < kScriptedIds; ++k) {
            const std::string &id = r.ids[k];
            valdrin_time t = kFixed;
            for (unsigned short ms = 0; ms < 1000; ++ms) {
                t.millisecond = ms;
                char code[VALDRIN_CODE_MAX + 1];
                failed += valdrin_encrypt_at(id.c_str(), &t, code, sizeof code) < 0;
            }
        }
        r.scripted_multi_share = static_cast<double>(failed) / (1000.0 * kScriptedIds);
#ifdef VALDRIN_BENCH_AES
        check_aes(r);
#endif
        return r;
    }();
    return in;
}

// Runs f over the inputs in turn, one per iteration.
template <class F> void over(benchmark::State &state, const std::vector<std::string> &items, F f)
{
    size_t i = static_cast<size_t>(state.thread_index()) * 97 % items.size();
    for (auto _ : state) {
        f(items[i]);
        if (++i == items.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// The library and a reference in alternating blocks of about 50 us each,
// so that both see the same moments of a shared machine; the counters give
// each one's time per call and their ratio, reference / library.
template <class L, class R> void side_by_side(benchmark::State &state, const std::vector<std::string> &lib_items, L lib,
                                              const std::vector<std::string> &ref_items, R ref, size_t lib_block,
                                              size_t ref_block)
{
    using clock = std::chrono::steady_clock;
    double lib_ns = 0, ref_ns = 0;
    size_t lib_calls = 0, ref_calls = 0, i = 0, j = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        for (size_t k = 0; k < lib_block; ++k) {
            lib(lib_items[i]);
            i = i + 1 == lib_items.size() ? 0 : i + 1;
        }
        auto t1 = clock::now();
        for (size_t k = 0; k < ref_block; ++k) {
            ref(ref_items[j]);
            j = j + 1 == ref_items.size() ? 0 : j + 1;
        }
        auto t2 = clock::now();
        lib_ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
        ref_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
        lib_calls += lib_block;
        ref_calls += ref_block;
    }
    const double lib_per = lib_ns / static_cast<double>(lib_calls);
    const double ref_per = ref_ns / static_cast<double>(ref_calls);
    state.counters["lib_ns"] = lib_per;
    state.counters["ref_ns"] = ref_per;
    state.counters["ratio"] = ref_per / lib_per;
}

void lib_decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    benchmark::DoNotOptimize(valdrin_decrypt(code.c_str(), text, sizeof text));
    benchmark::ClobberMemory();
}

void legacy_decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    benchmark::DoNotOptimize(cl_decrypt(code.c_str(), text));
    benchmark::ClobberMemory();
}

#ifdef VALDRIN_BENCH_AES
template <class Aes> auto aes_decrypt(Aes &aes)
{
    return [&aes](const std::string &code) {
        char text[80];
        benchmark::DoNotOptimize(aes.decrypt(code.data(), code.size(), text));
        benchmark::ClobberMemory();
    };
}
#endif

void port_decrypt(const std::string &code)
{
    char text[260];
    benchmark::DoNotOptimize(port::decrypt(code.c_str(), text));
    benchmark::ClobberMemory();
}

void lib_attempt(const std::string &id)
{
    char code[VALDRIN_CODE_MAX + 1];
    benchmark::DoNotOptimize(valdrin_encrypt_at(id.c_str(), &kFixed, code, sizeof code));
    benchmark::ClobberMemory();
}

void port_attempt(const std::string &id)
{
    char code[260];
    benchmark::DoNotOptimize(port::attempt(id.c_str(), to_port(kFixed), code));
    benchmark::ClobberMemory();
}

void register_side_by_side()
{
    const inputs &in = make_inputs();
    benchmark::RegisterBenchmark("pair/decrypt_vs_port", [&](benchmark::State &s) {
        side_by_side(s, in.codes, lib_decrypt, in.codes, port_decrypt, 400, 8);
    });
#ifdef VALDRIN_BENCH_AES
    // The blocks take about the same time on both sides.
    benchmark::RegisterBenchmark("pair/decrypt_vs_aes_evp", [&](benchmark::State &s) {
        bench::aes_evp aes;
        side_by_side(s, in.codes, lib_decrypt, in.aes_codes, aes_decrypt(aes), 400, 200);
    });
    benchmark::RegisterBenchmark("pair/decrypt_vs_aes_ecb", [&](benchmark::State &s) {
        bench::aes_ecb_ctr aes;
        side_by_side(s, in.codes, lib_decrypt, in.aes_codes, aes_decrypt(aes), 400, 400);
    });
    benchmark::RegisterBenchmark("pair/legacy_vs_aes_ecb", [&](benchmark::State &s) {
        bench::aes_ecb_ctr aes;
        side_by_side(s, in.codes, legacy_decrypt, in.aes_codes, aes_decrypt(aes), 400, 400);
    });
#endif
    benchmark::RegisterBenchmark("pair/attempt_vs_port", [&](benchmark::State &s) {
        side_by_side(s, in.ids, lib_attempt, in.ids, port_attempt, 200, 4);
    });
}

// The library's decrypt and one attempt at a level of the one-pass reader
// picked by hand: the routines the exported calls run (check_code,
// attempt_code), from the cipher linked into this program, whose level can be
// picked, unlike the shared library's.
void level_decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    benchmark::DoNotOptimize(
        valdrin::check_code({code.c_str(), strnlen(code.c_str(), valdrin::kMaxCode + 1)}, text, nullptr));
    benchmark::ClobberMemory();
}

void level_attempt(const std::string &id)
{
    constexpr valdrin::utc_reading at{kFixed.year,   kFixed.month,  kFixed.day,        kFixed.hour,
                                      kFixed.minute, kFixed.second, kFixed.millisecond};
    char code[VALDRIN_CODE_MAX + 1];
    benchmark::DoNotOptimize(valdrin::attempt_code(id, valdrin::code_params(at), code));
    benchmark::ClobberMemory();
}

// Each level this machine runs, side by side with the references as the
// library is; each case picks its level as it starts.
void register_levels()
{
    const inputs &in = make_inputs();
    double rank = 0; // the row of the table, fastest first: the report's order
    for (const valdrin::reader_level &level : valdrin::reader_levels()) {
        rank += 1;
        if (!level.runs())
            continue;
        const std::string name = level.name;
        const auto *picked = &level;
#ifdef VALDRIN_BENCH_AES
        benchmark::RegisterBenchmark(
            ("level/" + name + "/decrypt_vs_aes_ecb").c_str(), [&in, picked, rank](benchmark::State &s) {
                valdrin::use_reader_level(*picked);
                bench::aes_ecb_ctr aes;
                side_by_side(s, in.codes, level_decrypt, in.aes_codes, aes_decrypt(aes), 400, 400);
                s.counters["rank"] = rank;
            });
#endif
        benchmark::RegisterBenchmark(("level/" + name + "/attempt_vs_port").c_str(),
                                     [&in, picked, rank](benchmark::State &s) {
                                         valdrin::use_reader_level(*picked);
                                         side_by_side(s, in.ids, level_attempt, in.ids, port_attempt, 200, 4);
                                         s.counters["rank"] = rank;
                                     });
    }
}

void register_decrypt()
{
    const inputs &in = make_inputs();
    benchmark::RegisterBenchmark("decrypt/library", [&](benchmark::State &s) { over(s, in.codes, lib_decrypt); });
    // What judging a decoded text adds to each decrypt of the tool: its
    // bytes, then its family's structure.
    benchmark::RegisterBenchmark("suspect/device_ids", [&](benchmark::State &s) {
        over(s, in.ids, [](const std::string &id) { benchmark::DoNotOptimize(valdrin_suspect(id.c_str())); });
    });
    benchmark::RegisterBenchmark("decrypt/legacy", [&](benchmark::State &s) { over(s, in.codes, legacy_decrypt); });
    benchmark::RegisterBenchmark("decrypt/port", [&](benchmark::State &s) { over(s, in.codes, port_decrypt); });
#ifdef VALDRIN_BENCH_AES
    benchmark::RegisterBenchmark("decrypt/aes_evp", [&](benchmark::State &s) {
        bench::aes_evp aes;
        over(s, in.aes_codes, aes_decrypt(aes));
    });
    benchmark::RegisterBenchmark("decrypt/aes_ecb", [&](benchmark::State &s) {
        bench::aes_ecb_ctr aes;
        over(s, in.aes_codes, aes_decrypt(aes));
    });
#else
    std::fprintf(stderr, "valdrin_bench: OpenSSL not found at build time; the AES references are skipped\n");
#endif
    for (size_t k = 0; k < std::size(kLengths); ++k)
        benchmark::RegisterBenchmark(("decrypt_length/library/" + std::to_string(kLengths[k])).c_str(),
                                     [&, k](benchmark::State &s) { over(s, in.length_codes[k], lib_decrypt); });
    benchmark::RegisterBenchmark("decrypt_threads/library",
                                 [&](benchmark::State &s) { over(s, in.codes, lib_decrypt); })
        ->Threads(1)
        ->Threads(2)
        ->Threads(4)
        ->Threads(8)
        ->UseRealTime();
    // The port shares nothing between calls either: its scaling is what this
    // machine gives, against which the library's is judged.
    benchmark::RegisterBenchmark("decrypt_threads/port", [&](benchmark::State &s) { over(s, in.codes, port_decrypt); })
        ->Threads(1)
        ->Threads(8)
        ->UseRealTime();
}

// valdrin_read_line on a bare code, and on the same codes as people paste
// them: a label before, quotes of another script around, a no-break space,
// and every '-' an en dash. The target: a line that needs cleaning or
// finding costs at most 2 us more than a bare one.
void register_read_line()
{
    static const std::vector<std::string> messy = [] {
        std::vector<std::string> out;
        for (const std::string &code : make_inputs().codes) {
            std::string dashed;
            for (const char c : code)
                dashed += c == '-' ? std::string("\xE2\x80\x93") : std::string(1, c);
            out.push_back("Device code:\xC2\xA0\xE2\x80\x9C" + dashed + "\xE2\x80\x9D.");
        }
        return out;
    }();
    const auto read = [](unsigned flags) {
        return [flags](const std::string &line) {
            static thread_local valdrin_verdict v;
            valdrin_read_line(line.data(), line.size(), &kFixed, flags, &v);
            if (v.ok != 1)
                fail("a line the reading refuses: " + line);
            benchmark::DoNotOptimize(v.text[0]);
        };
    };
    const inputs &in = make_inputs();
    benchmark::RegisterBenchmark("read_line/bare", [&, read](benchmark::State &s) { over(s, in.codes, read(0)); });
    benchmark::RegisterBenchmark("read_line/pasted", [read](benchmark::State &s) { over(s, messy, read(0)); });
    benchmark::RegisterBenchmark("read_line/bare_likely",
                                 [&, read](benchmark::State &s) { over(s, in.codes, read(VALDRIN_READ_LIKELY)); });
}

// valdrin_suggest on 258-symbol codes (texts of 73 bytes) with one slip
// each: a symbol replaced in the body (rejected or suspect: 9 * 258 + 257
// codes to try), one added (258 to drop), one dropped (2,580 to add, the
// most work). The target is at most 1 ms a call.
void register_suggest()
{
    struct slips {
        std::vector<std::string> replaced, added, dropped;
    };
    static const slips in = [] {
        slips r;
        bench::rng pick(bench::kSeed ^ 258);
        for (const std::string &text : bench::texts_of_length(1000, 73)) {
            valdrin_time at;
            const std::string code = code_for(text, &at);
            for (;;) { // a replaced symbol that the reader catches, as most are
                std::string typo = code;
                const size_t p = 39 + pick.below(219);
                typo[p] = "_.:+-/=@~]"[(static_cast<size_t>(std::strchr("_.:+-/=@~]", typo[p]) - "_.:+-/=@~]") + 1 +
                                        pick.below(9)) %
                                       10];
                char text_out[VALDRIN_TEXT_MAX + 1];
                if (valdrin_decrypt(typo.c_str(), text_out, sizeof text_out) < 0 || valdrin_suspect(text_out) != 0) {
                    r.replaced.push_back(typo);
                    break;
                }
            }
            const size_t p = pick.below(258);
            r.added.push_back(code.substr(0, p) + code[p] + code.substr(p));
            r.dropped.push_back(code.substr(0, p) + code.substr(p + 1));
        }
        return r;
    }();
    const auto suggest = [](const std::string &code) {
        valdrin_suggestion s[8];
        benchmark::DoNotOptimize(valdrin_suggest(code.c_str(), s, std::size(s)));
    };
    benchmark::RegisterBenchmark("suggest/258_replaced", [=](benchmark::State &s) {
        over(s, in.replaced, suggest);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("suggest/258_added", [=](benchmark::State &s) {
        over(s, in.added, suggest);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("suggest/258_dropped", [=](benchmark::State &s) {
        over(s, in.dropped, suggest);
    })->Unit(benchmark::kMicrosecond);
}

void register_attempt()
{
    const inputs &in = make_inputs();
    benchmark::RegisterBenchmark("attempt/library", [&](benchmark::State &s) { over(s, in.ids, lib_attempt); });
    benchmark::RegisterBenchmark("attempt/port", [&](benchmark::State &s) { over(s, in.ids, port_attempt); });
}

// valdrin_readings as it was: the readings counted first, then refilled 32
// at a time, each batch enumerated from the start. The reference for the one
// pass that fills the caller's array.
int batched_readings(const valdrin_params &params, valdrin_time *readings, size_t max)
{
    const valdrin::cipher_params p{params.key, params.multiplier, params.addend};
    const size_t count = valdrin::readings_of(p, nullptr, 0, 0);
    const size_t wanted = count < max ? count : max;
    valdrin::utc_reading batch[32];
    for (size_t done = 0; done < wanted; done += std::size(batch)) {
        valdrin::readings_of(p, batch, std::size(batch), done);
        for (size_t i = done; i < wanted && i < done + std::size(batch); ++i) {
            const valdrin::utc_reading &r = batch[i - done];
            readings[i] = {r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
        }
    }
    return static_cast<int>(count);
}

// valdrin_readings and the batched enumeration for two headers, into an
// array that holds every reading: the one with the most readings a header
// has (made at 12:00 on a 1st, with milliseconds below 256: two dates, three
// times of day and two milliseconds for each of the 160 multipliers that
// carry modulo 65536 to its own), and the header of the fixed reading.
void register_readings()
{
    struct header {
        std::string name;
        valdrin_params params;
    };
    static std::vector<header> headers;
    valdrin_params many{}, fixed{};
    char code[VALDRIN_CODE_MAX + 1];
    const valdrin_time at_many{2024, 6, 1, 12, 0, 0, 44};
    if (valdrin_encrypt_at("", &at_many, code, sizeof code) < 0 || valdrin_inspect(code, &many) != VALDRIN_OK ||
        valdrin_encrypt_at("", &kFixed, code, sizeof code) < 0 || valdrin_inspect(code, &fixed) != VALDRIN_OK)
        std::abort();
    headers = {{"many", many}, {"fixed", fixed}};
    using fill = int (*)(const valdrin_params *, valdrin_time *, size_t);
    const fill one_pass = [](const valdrin_params *p, valdrin_time *out, size_t max) {
        return valdrin_readings(p, out, max);
    };
    const fill batched = [](const valdrin_params *p, valdrin_time *out, size_t max) {
        return batched_readings(*p, out, max);
    };
    for (const header &h : headers) {
        // Both give the same readings, or the figures compare nothing.
        std::vector<valdrin_time> a(4096), b(4096);
        const int n = valdrin_readings(&h.params, a.data(), a.size());
        if (n <= 0 || static_cast<size_t>(n) > a.size() || batched_readings(h.params, b.data(), b.size()) != n ||
            std::memcmp(a.data(), b.data(), static_cast<size_t>(n) * sizeof(valdrin_time)) != 0)
            std::abort();
        for (const auto &[form, f] : {std::pair{"one_pass", one_pass}, std::pair{"batched", batched}})
            benchmark::RegisterBenchmark(("readings/" + h.name + "/" + form).c_str(), [&h, f](benchmark::State &s) {
                std::vector<valdrin_time> out(4096);
                int count = 0;
                for (auto _ : s) {
                    count = f(&h.params, out.data(), out.size());
                    benchmark::DoNotOptimize(count);
                    benchmark::ClobberMemory();
                }
                s.counters["readings"] = count;
            });
    }
}

// valdrin_likely against the walk over every reading, for the headers of the
// readings cases, ten minutes after each was made; the set-up aborts unless
// both give the same readings.
void register_likely()
{
    struct header {
        std::string name;
        valdrin::cipher_params params;
        valdrin::utc_reading now;
    };
    static std::vector<header> headers = {
        {"many", valdrin::code_params({2024, 6, 1, 12, 0, 0, 44}), {2024, 6, 1, 12, 10, 0, 44}},
        {"fixed", valdrin::code_params({2024, 5, 17, 13, 45, 30, 123}), {2024, 5, 17, 13, 55, 30, 123}},
        // The writer's clock two hours ahead: the walk back finds only a
        // reading 182 years old, and the walk forwards the code's own.
        {"ahead", valdrin::code_params({2026, 12, 22, 9, 10, 0, 0}), {2026, 12, 22, 7, 10, 0, 0}},
    };
    using find = size_t (*)(const valdrin::cipher_params &, const valdrin::utc_reading &, valdrin::utc_reading *,
                            size_t);
    const find window = [](const valdrin::cipher_params &p, const valdrin::utc_reading &now, valdrin::utc_reading *out,
                           size_t max) {
        const valdrin_params q{p.key, p.multiplier, p.addend};
        const valdrin_time t{now.year, now.month, now.day, now.hour, now.minute, now.second, now.millisecond};
        valdrin_time r[VALDRIN_LIKELY_MAX];
        const int n = valdrin_likely(&q, &t, r, VALDRIN_LIKELY_MAX);
        for (int i = 0; i < n && static_cast<size_t>(i) < max; ++i)
            out[i] = {r[i].year, r[i].month, r[i].day, r[i].hour, r[i].minute, r[i].second, r[i].millisecond};
        return n > 0 ? static_cast<size_t>(n) : 0;
    };
    for (const header &h : headers) {
        valdrin::utc_reading a[valdrin::kMaxAliases], b[valdrin::kMaxAliases];
        const size_t n = window(h.params, h.now, a, std::size(a));
        if (n == 0 || n > std::size(a) || valdrin::every_reading_likely(h.params, h.now, b, std::size(b)) != n ||
            !std::equal(a, a + n, b))
            std::abort();
        for (const auto &[form, f] :
             {std::pair{"window", window}, std::pair{"every_reading", find{valdrin::every_reading_likely}}})
            benchmark::RegisterBenchmark(("likely/" + h.name + "/" + form).c_str(), [&h, f](benchmark::State &s) {
                valdrin::utc_reading out[valdrin::kMaxAliases];
                size_t count = 0;
                for (auto _ : s) {
                    count = f(h.params, h.now, out, std::size(out));
                    benchmark::DoNotOptimize(count);
                    benchmark::ClobberMemory();
                }
                s.counters["readings"] = static_cast<double>(count);
            });
    }
}

// The real UTC clock, counted: the library's procedure behind cl_encrypt,
// given this clock, reports how many readings each call took.
struct counting_clock {
    unsigned readings = 0;
    static bool read(void *context, valdrin::utc_reading *now)
    {
        ++static_cast<counting_clock *>(context)->readings;
        const port::reading r = port::read_clock();
        *now = {r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
        return true;
    }
    static int64_t monotonic(void *)
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    valdrin::clock_source source() { return {read, monotonic, this}; }
};

// A call that took another reading waited for the clock to move on, most
// often for hundreds of microseconds; an attempt takes well under one.
constexpr double kSlowNs = 20000;

struct distribution {
    std::vector<double> ns;
    size_t multi = 0;
    bool counts_readings = true;
    void report(benchmark::State &state, const std::string &prefix)
    {
        std::sort(ns.begin(), ns.end());
        double sum = 0;
        for (double v : ns)
            sum += v;
        state.counters[prefix + "mean_ns"] = sum / static_cast<double>(ns.size());
        state.counters[prefix + "p50_ns"] = ns[ns.size() / 2];
        state.counters[prefix + "p99_ns"] = ns[ns.size() * 99 / 100];
        if (counts_readings)
            state.counters[prefix + "multi_share"] = static_cast<double>(multi) / static_cast<double>(ns.size());
        const auto slow = std::count_if(ns.begin(), ns.end(), [](double v) { return v > kSlowNs; });
        state.counters[prefix + "slow_share"] = static_cast<double>(slow) / static_cast<double>(ns.size());
    }
};

// cl_encrypt with the real clock: calls of the library, of the library's
// procedure on a counting clock and of the port, interleaved so that they see
// the same machine and the same clock. The three take different IDs at each
// step: a call that waits for the next millisecond hands its fresh reading
// to the next call, which would otherwise pass at once with the same ID.
void encrypt_latency(benchmark::State &state)
{
    const inputs &in = make_inputs();
    using clock = std::chrono::steady_clock;
    auto ns_since = [](clock::time_point t0) {
        return std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    };
    for (auto _ : state) {
        distribution lib, counted, ported;
        lib.counts_readings = false; // the export does not tell; see slow_share
        for (size_t k = 0; k < g_latency_calls; ++k) {
            const size_t n = in.ids.size();
            const std::string &id = in.ids[k % n];
            char code[VALDRIN_CODE_MAX + 1];
            auto t0 = clock::now();
            benchmark::DoNotOptimize(cl_encrypt(id.c_str(), code));
            lib.ns.push_back(ns_since(t0));

            counting_clock c;
            const std::string &id2 = in.ids[(k + n / 3) % n];
            t0 = clock::now();
            benchmark::DoNotOptimize(valdrin::encrypt_code(id2, code, c.source()));
            counted.ns.push_back(ns_since(t0));
            counted.multi += c.readings > 1;

            char ported_code[260];
            unsigned readings = 0;
            const std::string &id3 = in.ids[(k + 2 * n / 3) % n];
            t0 = clock::now();
            benchmark::DoNotOptimize(port::encrypt(id3.c_str(), ported_code, &readings));
            ported.ns.push_back(ns_since(t0));
            ported.multi += readings > 1;
        }
        lib.report(state, "lib_");
        counted.report(state, "counted_");
        ported.report(state, "port_");
    }
    state.counters["scripted_multi_share"] = in.scripted_multi_share;
}

#ifdef VALDRIN_BENCH_CLI
// The time the JSON batch judges the likely reading from (--now): ten
// minutes after the fixed reading.
constexpr const char *kCliNow = "2024-05-17T13:55:30.123Z";
constexpr valdrin_time kCliNowTime = {2024, 5, 17, 13, 55, 30, 123};

std::string iso_text(const valdrin_time &t)
{
    char s[64];
    std::snprintf(s, sizeof s, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{t.year}, unsigned{t.month},
                  unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second}, unsigned{t.millisecond});
    return s;
}

// The "likely" member of a code's object, from the library's own calls.
std::string likely_member(const std::string &code)
{
    valdrin_params p;
    valdrin_time r[VALDRIN_LIKELY_MAX];
    const int n = valdrin_inspect(code.c_str(), &p) == VALDRIN_OK
                      ? valdrin_likely(&p, &kCliNowTime, r, VALDRIN_LIKELY_MAX)
                      : 0;
    if (n <= 0)
        return ",\"likely\":null";
    std::string out = ",\"likely\":{\"reading\":\"" + iso_text(r[0]) + "\",\"alternatives\":[";
    for (int i = 1; i < n; ++i)
        out += (i == 1 ? "\"" : ",\"") + iso_text(r[i]) + "\"";
    return out + "]}";
}

// The tool's result line for a device ID with the likely member of its code
// (ASCII, no quote; a backslash is escaped in JSON).
std::string cli_line(const std::string &id, const std::string &likely, size_t number, bool json)
{
    if (!json)
        return id;
    static const char kHex[] = "0123456789abcdef";
    std::string text, hex;
    for (const char c : id) {
        if (c == '\\')
            text.push_back('\\');
        text.push_back(c);
        hex.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(kHex[c & 15]);
    }
    return "{\"line\":" + std::to_string(number) + ",\"ok\":true,\"text\":\"" + text + "\",\"text_hex\":\"" + hex +
           "\"" + likely + "}";
}

// What a C host does for decrypt --json in memory: each line of lines read
// with valdrin_read_next (with the likely reading, as the tool asks it) and
// its record written with valdrin_record into a buffer of 1 MiB, which is
// emptied, as a host would hand it on, when it cannot hold another record.
// With check, each buffer's bytes are compared with the next of check, and
// a difference makes it return false.
bool host_records(const std::string &lines, std::istream *check)
{
    static std::vector<char> out(size_t{1} << 20);
    static std::vector<char> want(size_t{1} << 20);
    const auto hand_on = [&](size_t used) {
        benchmark::DoNotOptimize(out.data());
        return check == nullptr || (check->read(want.data(), static_cast<std::streamsize>(used)) &&
                                    std::memcmp(want.data(), out.data(), used) == 0);
    };
    valdrin_verdict v;
    size_t at = 0, used = 0, line = 1;
    while (at < lines.size()) {
        const int taken = valdrin_read_next(lines.data() + at, lines.size() - at, &kCliNowTime, VALDRIN_READ_LIKELY,
                                            &v);
        if (taken <= 0)
            break;
        at += static_cast<size_t>(taken);
        if (out.size() - used < VALDRIN_RECORD_SIZE) {
            if (!hand_on(used))
                return false;
            used = 0;
        }
        const int n = valdrin_record(&v, "line", line, 0, out.data() + used, out.size() - used);
        if (n > 0)
            used += static_cast<size_t>(n);
        line += static_cast<size_t>(v.lines);
        benchmark::ClobberMemory();
    }
    return hand_on(used) && (check == nullptr || check->peek() == std::char_traits<char>::eof());
}

// host_records over the lines of the file codes_path, timed, then checked
// against the tool's records in records_path: the nanoseconds it took, or
// -1 when the records differ. It runs in a child of this process, so that
// the pages the lines take are never this process's, which the tool's peak
// memory would count in the next repetition.
double host_batch(const std::string &codes_path, const std::string &records_path)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_ends[0]);
        std::string lines(static_cast<size_t>(std::filesystem::file_size(codes_path)), '\0');
        std::ifstream(codes_path, std::ios::binary).read(lines.data(), static_cast<std::streamsize>(lines.size()));
        const auto t0 = std::chrono::steady_clock::now();
        host_records(lines, nullptr);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        std::ifstream records(records_path, std::ios::binary);
        if (!host_records(lines, &records))
            ns = -1;
        const bool sent = write(pipe_ends[1], &ns, sizeof ns) == static_cast<ssize_t>(sizeof ns);
        _exit(sent ? 0 : 1);
    }
    close(pipe_ends[1]);
    double ns = -1;
    if (pid < 0 || read(pipe_ends[0], &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns))
        ns = -1;
    close(pipe_ends[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return ns;
}

// Codes per batch of the command-line case; --valdrin_cli_codes=N.
size_t g_cli_codes = 1000000;

// `valdrin decrypt` (with --json when json) over a file of codes, one per
// line, against as many valdrin_decrypt calls in this process. The tool's
// output is checked after the timed region; its peak resident memory shows
// that a batch streams.
void cli_batch(benchmark::State &state, bool json)
{
    const inputs &in = make_inputs();
    const auto dir = std::filesystem::temp_directory_path();
    const std::string stem = "valdrin_bench_" + std::to_string(getpid());
    const std::string codes_path = dir / (stem + ".codes");
    const std::string texts_path = dir / (stem + ".texts");
    {
        std::ofstream codes(codes_path, std::ios::binary);
        for (size_t k = 0; k < g_cli_codes; ++k)
            codes << in.codes[k % in.codes.size()] << '\n';
        if (!codes) {
            state.SkipWithError("cannot write the file of codes");
            return;
        }
    }
    using clock = std::chrono::steady_clock;
    double in_process_ns = 0, cli_ns = 0, cli_null_ns = 0, host_ns = 0;
    long max_rss_kib = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        size_t total = 0;
        for (size_t k = 0; k < g_cli_codes; ++k) {
            char text[VALDRIN_TEXT_MAX + 1];
            total += static_cast<size_t>(valdrin_decrypt(in.codes[k % in.codes.size()].c_str(), text, sizeof text));
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(total);
        in_process_ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();

        // The tool over the file of codes, its output into out_path: the
        // nanoseconds it took, or -1 when it failed.
        const auto run_tool = [&](const char *out_path) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, codes_path.c_str(), O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            char tool[] = VALDRIN_BENCH_CLI;
            char command[] = "decrypt";
            char json_option[] = "--json";
            std::string now_option = std::string("--now=") + kCliNow;
            char *args[] = {tool, command, json ? json_option : nullptr, json ? now_option.data() : nullptr, nullptr};
            const auto t = clock::now();
            pid_t pid;
            int status = -1;
            const int spawned = posix_spawn(&pid, tool, &actions, nullptr, args, environ);
            rusage usage{};
            if (spawned == 0)
                wait4(pid, &status, 0, &usage);
            max_rss_kib = usage.ru_maxrss;
            const double ns = std::chrono::duration<double, std::nano>(clock::now() - t).count();
            posix_spawn_file_actions_destroy(&actions);
            return spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ? -1.0 : ns;
        };
        // With --json, once more into /dev/null: the tool's time without the
        // file system's for its output, as the host's records stay in memory.
        if (json && (cli_null_ns = run_tool("/dev/null")) < 0) {
            state.SkipWithError("valdrin decrypt failed");
            break;
        }
        if ((cli_ns = run_tool(texts_path.c_str())) < 0) {
            state.SkipWithError("valdrin decrypt failed");
            break;
        }
        if (json) {
            host_ns = host_batch(codes_path, texts_path);
            if (host_ns < 0) {
                state.SkipWithError("the host's records differ from the tool's");
                break;
            }
        }
    }
    std::vector<std::string> likely(in.codes.size());
    if (json)
        std::transform(in.codes.begin(), in.codes.end(), likely.begin(), likely_member);
    std::ifstream texts(texts_path, std::ios::binary);
    std::string line;
    size_t k = 0;
    while (std::getline(texts, line) && k < g_cli_codes &&
           line == cli_line(in.ids[k % in.ids.size()], likely[k % in.codes.size()], k + 1, json))
        ++k;
    if (k != g_cli_codes)
        state.SkipWithError(("valdrin decrypt gave a wrong text at line " + std::to_string(k + 1)).c_str());
    std::remove(codes_path.c_str());
    std::remove(texts_path.c_str());
    const double n = static_cast<double>(g_cli_codes);
    state.counters["cli_ns_per_code"] = cli_ns / n;
    state.counters["in_process_ns_per_code"] = in_process_ns / n;
    state.counters["cli_ratio"] = cli_ns / in_process_ns;
    state.counters["cli_max_rss_kib"] = static_cast<double>(max_rss_kib);
    if (json) {
        state.counters["host_ns_per_code"] = host_ns / n;
        state.counters["cli_host_ratio"] = cli_ns / host_ns;
        state.counters["cli_null_ns_per_code"] = cli_null_ns / n;
        state.counters["cli_null_host_ratio"] = cli_null_ns / host_ns;
    }
}
#endif

} // namespace

int main(int argc, char **argv)
{
    // Our own flags first; the rest go to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const char *latency = "--valdrin_latency_calls=";
        const char *cli = "--valdrin_cli_codes=";
        const char *write_inputs = "--valdrin_write_inputs=";
        if (std::strncmp(argv[i], write_inputs, std::strlen(write_inputs)) == 0)
            g_inputs_file = argv[i] + std::strlen(write_inputs);
        else if (std::strncmp(argv[i], latency, std::strlen(latency)) == 0)
            g_latency_calls = std::max<size_t>(1, std::strtoul(argv[i] + std::strlen(latency), nullptr, 10));
#ifdef VALDRIN_BENCH_CLI
        else if (std::strncmp(argv[i], cli, std::strlen(cli)) == 0)
            g_cli_codes = std::max<size_t>(1, std::strtoul(argv[i] + std::strlen(cli), nullptr, 10));
#endif
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const inputs &in = make_inputs();
    std::fprintf(stderr, "valdrin_bench: %zu device IDs, seed %#llx; port and library agree on all codes\n",
                 in.ids.size(), static_cast<unsigned long long>(bench::kSeed));
    if (g_inputs_file != nullptr) {
        std::ofstream out(g_inputs_file, std::ios::binary);
        for (size_t i = 0; i < in.ids.size(); ++i)
            out << in.ids[i] << '\t' << in.codes[i] << '\n';
        if (!out.flush()) {
            std::fprintf(stderr, "valdrin_bench: cannot write %s\n", g_inputs_file);
            return 1;
        }
    }
    register_side_by_side();
    register_levels();
    register_decrypt();
    register_read_line();
    register_attempt();
    register_suggest();
    register_readings();
    register_likely();
    benchmark::RegisterBenchmark("encrypt_latency", encrypt_latency)->Iterations(1)->Unit(benchmark::kMicrosecond);
#ifdef VALDRIN_BENCH_CLI
    benchmark::RegisterBenchmark("cli_batch", cli_batch, false)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cli_batch_json", cli_batch, true)->Iterations(1)->Unit(benchmark::kMillisecond);
#else
    std::fprintf(stderr, "valdrin_bench: the command-line tool is not built; its batch case is skipped\n");
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
