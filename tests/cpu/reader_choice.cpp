// SPDX-License-Identifier: MIT
// reader_choice: prints the one-pass reader level this CPU gets, checks it
// against the CPU's own feature bits (read here with CPUID, apart from the
// library's detection): the level picked is the first row of the table of
// levels whose needs the CPU has; then reads every decrypt and encrypt row of
// the vector file through the exported calls (so through that level), and
// exits 1 when anything is otherwise.
#include <cpuid.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "one_pass/one_pass.h"
#include "valdrin.h"
#include "vectors.h"

namespace {

struct feature {
    const char *name;
    unsigned leaf, reg, bit; // reg: 0 ebx, 1 ecx
    uint64_t state;          // the XCR0 bits the OS must save for it
};

// The features the table's rows name; a name missing here fails the test.
constexpr uint64_t kYmm = 0x6, kZmm = 0xe6;
constexpr feature kFeatures[] = {
    {"ssse3", 1, 1, 9, 0},        {"avx2", 7, 0, 5, kYmm},      {"avx512f", 7, 0, 16, kZmm},
    {"avx512bw", 7, 0, 30, kZmm}, {"avx512vl", 7, 0, 31, kZmm}, {"avx512vbmi", 7, 1, 1, kZmm},
};

uint64_t saved_state()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0)
        return 0;
    unsigned lo, hi;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return uint64_t{hi} << 32 | lo;
}

// 1 when the CPU has the feature, 0 when not, -1 for a name not known here.
int has(const std::string &name)
{
    for (const feature &f : kFeatures) {
        if (name != f.name)
            continue;
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid_max(0, nullptr) < f.leaf)
            return 0;
        __cpuid_count(f.leaf, 0, a, b, c, d);
        const unsigned reg = f.reg == 0 ? b : c;
        return (reg >> f.bit & 1) != 0 && (saved_state() & f.state) == f.state;
    }
    return -1;
}

// Whether the CPU has everything the level needs; false, saying so, for a
// feature this program does not know.
bool has_needs(const valdrin::reader_level &level, bool *known)
{
    std::istringstream needs(level.needs);
    bool all = true;
    for (std::string name; needs >> name;) {
        const int h = has(name);
        if (h < 0) {
            std::fprintf(stderr, "reader_choice: the level %s needs %s, which this test cannot read\n", level.name,
                         name.c_str());
            *known = false;
        }
        all &= h > 0;
    }
    return all;
}

} // namespace

int main()
{
    const char *picked = valdrin::fastest_reader_level().name;
    std::printf("%s\n", picked);
    const valdrin::reader_level *expected = nullptr;
    bool known = true;
    for (const valdrin::reader_level &level : valdrin::reader_levels()) {
        if (has_needs(level, &known)) {
            expected = &level;
            break;
        }
    }
    if (!known)
        return 1;
    if (expected == nullptr || std::strcmp(expected->name, picked) != 0) {
        std::fprintf(stderr, "reader_choice: this CPU has what the level %s needs, but got the level %s\n",
                     expected != nullptr ? expected->name : "(none)", picked);
        return 1;
    }
    std::vector<valdrin_vectors::row> file;
    if (!valdrin_vectors::read_rows(VALDRIN_VECTORS_FILE, &file)) {
        std::fprintf(stderr, "reader_choice: cannot read %s\n", VALDRIN_VECTORS_FILE);
        return 1;
    }
    int rows = 0;
    for (const valdrin_vectors::row &r : file) {
        const std::string &kind = r.fields[0];
        if ((kind != "encrypt" && kind != "decrypt") || r.fields.size() < 4)
            continue;
        std::string code, want;
        if (!valdrin_vectors::unescape(r.fields[kind == "encrypt" ? 3 : 1], &code) ||
            !valdrin_vectors::unescape(r.fields[kind == "encrypt" ? 1 : 2], &want)) {
            std::fprintf(stderr, "reader_choice: line %d is malformed\n", r.line);
            return 1;
        }
        const bool ok_row = kind == "encrypt" || r.fields[3] == "VALDRIN_OK";
        char text[VALDRIN_TEXT_MAX + 1];
        const int n = valdrin_decrypt(code.c_str(), text, sizeof text);
        if (ok_row != (n >= 0) || (ok_row && want != text)) {
            std::fprintf(stderr, "reader_choice: line %d reads otherwise at the level %s\n", r.line, picked);
            return 1;
        }
        ++rows;
    }
    std::printf("%d rows read alike\n", rows);
    return rows > 0 ? 0 : 1;
}
