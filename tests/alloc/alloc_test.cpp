// SPDX-License-Identifier: MIT
// Replaces malloc and its relatives and operator new, and counts what is
// allocated while an exported call runs on this thread. Every exported call,
// on good and bad arguments, must count zero.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "valdrin.h"

extern "C" {
// glibc's own entry points to its allocator. The replacements below forward to these, because
// calling malloc from within malloc would only re-enter the replacement.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

// Counting is armed per thread, so that nothing else the process does is
// counted; thread_local in the executable needs no allocation.
thread_local bool t_armed = false;
// Grows for the life of the process and is not reset; callers compare two readings. Its constant
// initialization matters, since malloc can run before dynamic initializers do.
std::atomic<long> g_allocations{0};

// Runs inside the allocation functions, so it must not allocate itself: an armed thread would
// recurse without end. It is called before the request is forwarded, so a request that then fails
// is counted too.
void note()
{
    if (t_armed)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void *malloc(size_t n)
{
    note();
    return __libc_malloc(n);
}

void *calloc(size_t count, size_t n)
{
    note();
    return __libc_calloc(count, n);
}

// Counts one per call, even where the block is resized in place or p is null.
void *realloc(void *p, size_t n)
{
    note();
    return __libc_realloc(p, n);
}

void *memalign(size_t alignment, size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}

void *aligned_alloc(size_t alignment, size_t n)
{
    note();
    return __libc_memalign(alignment, n);
}

int posix_memalign(void **out, size_t alignment, size_t n)
{
    note();
    void *p = __libc_memalign(alignment, n);
    // The error is the return value, and *out keeps its old value when nothing was obtained.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

// Releases are not counted, so a block freed inside a measured call does not offset the allocation
// that made it.
void free(void *p) { __libc_free(p); }

} // extern "C"

// operator new goes through malloc in libstdc++, but is replaced as well so
// that the count does not rest on that.
void *operator new(size_t n)
{
    // Goes on to __libc_malloc and not to the malloc above, so that one new counts once and not
    // twice.
    note();
    // operator new must give a non-null pointer even for zero bytes, which malloc(0) does not
    // promise, so 0 is raised to 1.
    if (void *p = __libc_malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting; a note() here would count each
// array twice.
void *operator new[](size_t n) { return operator new(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    note();
    // A failure comes back as null here, where the plain form throws.
    return __libc_malloc(n == 0 ? 1 : n);
}
void *operator new[](size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { __libc_free(p); }
void operator delete[](void *p) noexcept { __libc_free(p); }
void operator delete(void *p, size_t) noexcept { __libc_free(p); }
void operator delete[](void *p, size_t) noexcept { __libc_free(p); }

namespace {

// Allocations made by f on this thread.
template <class F> long allocations_in(F f)
{
    // Measures by difference, so earlier counts do not matter. f must return normally and must not
    // call allocations_in itself: the flag is a plain bool, and an inner call would disarm the
    // rest of the outer one.
    const long before = g_allocations.load();
    t_armed = true;
    f();
    t_armed = false;
    return g_allocations.load() - before;
}

// A call through a volatile pointer, so that the compiler cannot drop or
// fold the allocation the self-test makes.
void *(*volatile g_malloc)(size_t) = malloc;

// Shows that the hook sees allocations at all; without this, the zeros expected by the later tests
// could come from a hook that is not in place.
TEST(AllocHook, CountsWhatItShould)
{
    EXPECT_EQ(allocations_in([] { free(g_malloc(16)); }), 1);
    // One for the string object made by new and one for its 100 characters, which do not fit the
    // string's internal buffer.
    EXPECT_EQ(allocations_in([] { delete new std::string(100, 'x'); }), 2);
    EXPECT_EQ(allocations_in([] { std::vector<int> v(1000); }), 1);
    // strdup allocates inside the C library, so this shows that calls made from another shared
    // object reach the replacement as well.
    EXPECT_EQ(allocations_in([] { free(strdup("a text")); }), 1);
    EXPECT_EQ(allocations_in([] {}), 0);
}

// Runs from the empty text to 73 characters, the value of VALDRIN_TEXT_MAX, and includes bytes
// above 127.
const char *const kTexts[] = {
    "",
    "P",
    "PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00",
    "USB\\VID_046D&PID_C52B&MI_01\\6&2B1C4D5E&0&1",
    "ACPI\\GenuineIntel_-_Intel64_Family_6_Model_158",
    "HID\\VID_1532&PID_0084&MI_02&Col03",
    "\x80\xff high bytes \xc3\xa9",
    "0123456789012345678901234567890123456789012345678901234567890123456789012", // 73
};

TEST(NoAllocation, EncryptAndDecrypt)
{
    for (const char *text : kTexts) {
        SCOPED_TRACE(text);
        char code[VALDRIN_CODE_MAX + 1];
        char back[VALDRIN_TEXT_MAX + 1];
        int n = -1, m = -1;
        EXPECT_EQ(allocations_in([&] { n = valdrin_encrypt(text, code, sizeof code); }), 0);
        // A code has 39 header symbols and three for each byte of text, so 39 is the length for
        // the empty text and 39 + 3 * 73 = 258 the longest. The check is fatal because the steps
        // below read code.
        ASSERT_GE(n, 39);
        EXPECT_EQ(allocations_in([&] { m = valdrin_decrypt(code, back, sizeof back); }), 0);
        ASSERT_EQ(m, static_cast<int>(std::strlen(text)));
        EXPECT_STREQ(back, text);

        valdrin_params params{};
        int r = -1;
        EXPECT_EQ(allocations_in([&] { r = valdrin_inspect(code, &params); }), 0);
        EXPECT_EQ(r, VALDRIN_OK);

        char *out = nullptr;
        EXPECT_EQ(allocations_in([&] { out = cl_encrypt(text, code); }), 0);
        EXPECT_EQ(out, code);
        EXPECT_EQ(allocations_in([&] { out = cl_decrypt(code, back); }), 0);
        EXPECT_EQ(out, back);
        EXPECT_STREQ(back, text);

        // One attempt at each millisecond of a second: carried or not, nothing
        // is allocated.
        valdrin_time t = {2024, 5, 17, 13, 45, 30, 0};
        long allocations = 0;
        int carried = 0;
        for (unsigned short ms = 0; ms < 1000; ++ms) {
            t.millisecond = ms;
            // The comparison adds 1 for a reading that carries the text and 0 for a negative
            // status, so both outcomes are measured.
            allocations += allocations_in([&] { carried += valdrin_encrypt_at(text, &t, code, sizeof code) >= 0; });
        }
        EXPECT_EQ(allocations, 0);
        // Without at least one success the zero above would speak only for the failing path.
        EXPECT_GT(carried, 0);
    }
}

// A copy of code with the three symbols at pos replaced by one symbol of
// code, chosen so that valdrin_decrypt answers status.
std::string spoiled(const std::string &code, size_t pos, int status)
{
    // Trying only symbols that occur in code keeps the copy within the alphabet, so it is not
    // refused for a foreign symbol first.
    for (const char c : code) {
        std::string s = code;
        // pos must be the first symbol of a triplet, with two more after it: 0 is the first of the
        // header, 39 the first of the body.
        s[pos] = s[pos + 1] = s[pos + 2] = c;
        char text[VALDRIN_TEXT_MAX + 1];
        if (valdrin_decrypt(s.c_str(), text, sizeof text) == status)
            return s;
    }
    // Records the failure and goes on; the unchanged code then fails its own row too.
    ADD_FAILURE() << "no spoiled code gives status " << status;
    return code;
}

TEST(NoAllocation, Rejections)
{
    char made[VALDRIN_CODE_MAX + 1];
    ASSERT_GE(valdrin_encrypt("PCI\\VEN_8086&DEV_15B8", made, sizeof made), 0);
    const std::string code = made;
    std::string foreign = code;
    // The 21-character text gives 39 + 63 = 102 symbols, so index 40 lies in the first body
    // triplet.
    foreign[40] = 'A';
    // 101 symbols leave 62 after the header, which is not a multiple of three.
    const std::string short_code = code.substr(0, code.size() - 1);
    const std::string bad_header = spoiled(code, 0, VALDRIN_E_HEADER);
    const std::string bad_body = spoiled(code, 39, VALDRIN_E_BODY);
    const std::string long_text(VALDRIN_TEXT_MAX + 1, 'x');
    const valdrin_time bad_time = {2023, 2, 29, 12, 0, 0, 0};
    char out[VALDRIN_CODE_MAX + 1];
    valdrin_params params;

    struct rejection {
        const char *what;
        int expected;
        // Built before counting is armed, so whatever std::function allocates to hold a lambda is
        // not charged to the call. The lambdas capture by reference and rely on the locals above.
        std::function<int()> call;
    };
    // The cl_ calls return a pointer and no status, so in their rows VALDRIN_E_NULL merely stands
    // for a null result. The small buffers fall well short: "PCI" needs 39 + 9 + 1 = 49 bytes and
    // gets 10.
    const rejection cases[] = {
        {"encrypt NULL", VALDRIN_E_NULL, [&] { return valdrin_encrypt(nullptr, out, sizeof out); }},
        {"encrypt too long", VALDRIN_E_TEXT_LENGTH,
         [&] { return valdrin_encrypt(long_text.c_str(), out, sizeof out); }},
        {"encrypt small buffer", VALDRIN_E_BUFFER, [&] { return valdrin_encrypt("PCI", out, 10); }},
        {"encrypt_at 29 February 2023", VALDRIN_E_CLOCK,
         [&] { return valdrin_encrypt_at("PCI", &bad_time, out, sizeof out); }},
        {"encrypt_at NULL time", VALDRIN_E_NULL, [&] { return valdrin_encrypt_at("PCI", nullptr, out, sizeof out); }},
        {"decrypt foreign symbol", VALDRIN_E_SYMBOL, [&] { return valdrin_decrypt(foreign.c_str(), out, sizeof out); }},
        {"decrypt wrong length", VALDRIN_E_CODE_LENGTH,
         [&] { return valdrin_decrypt(short_code.c_str(), out, sizeof out); }},
        {"decrypt bad header", VALDRIN_E_HEADER, [&] { return valdrin_decrypt(bad_header.c_str(), out, sizeof out); }},
        {"decrypt bad body", VALDRIN_E_BODY, [&] { return valdrin_decrypt(bad_body.c_str(), out, sizeof out); }},
        {"decrypt small buffer", VALDRIN_E_BUFFER, [&] { return valdrin_decrypt(code.c_str(), out, 3); }},
        {"decrypt NULL", VALDRIN_E_NULL, [&] { return valdrin_decrypt(nullptr, out, sizeof out); }},
        {"inspect foreign symbol", VALDRIN_E_SYMBOL, [&] { return valdrin_inspect(foreign.c_str(), &params); }},
        {"inspect NULL", VALDRIN_E_NULL, [&] { return valdrin_inspect(nullptr, &params); }},
        {"cl_encrypt too long", VALDRIN_E_NULL,
         [&] { return cl_encrypt(long_text.c_str(), out) == nullptr ? VALDRIN_E_NULL : 0; }},
        {"cl_encrypt NULL", VALDRIN_E_NULL, [&] { return cl_encrypt(nullptr, out) == nullptr ? VALDRIN_E_NULL : 0; }},
        {"cl_decrypt NULL", VALDRIN_E_NULL, [&] { return cl_decrypt(nullptr, out) == nullptr ? VALDRIN_E_NULL : 0; }},
        // The legacy reader takes anything; a text that is no code reads as
        // the empty text.
        {"cl_decrypt of a text", 0, [&] { return cl_decrypt(long_text.c_str(), out) == out ? 0 : -1; }},
    };
    for (const rejection &c : cases) {
        // Starts at 1, which no row expects, so a result that was not stored cannot pass.
        int r = 1;
        EXPECT_EQ(allocations_in([&] { r = c.call(); }), 0) << c.what;
        EXPECT_EQ(r, c.expected) << c.what;
    }
}

// The calls about what a text is for: a mistyped code explained and mended,
// a suspect text found, the likely reading of a header.
TEST(NoAllocation, TrustCalls)
{
    char code[VALDRIN_CODE_MAX + 1];
    const valdrin_time at = {2024, 5, 17, 19, 35, 0, 0};
    valdrin_time used;
    ASSERT_GE(valdrin_encrypt_from("PCI\\VEN_8086&DEV_15B8", &at, &used, code, sizeof code), 0);
    std::string typo = code;
    // Picks whichever of the two symbols is not there already, so the copy always differs from
    // code.
    typo[59] = typo[59] == '_' ? '.' : '_';
    std::string dropped = std::string(code).erase(70, 1);
    valdrin_suggestion found[8];
    char sentence[VALDRIN_SENTENCE_SIZE];
    valdrin_diagnosis d;
    valdrin_params p;
    ASSERT_EQ(valdrin_inspect(code, &p), VALDRIN_OK);
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    int r = 0;
    // Each line adds 1 when its answer is right. The sum is checked after the measured part, which
    // keeps the test framework's own allocations out of the count.
    EXPECT_EQ(allocations_in([&] {
                  r += valdrin_suggest(typo.c_str(), found, 8) >= 1;
                  r += valdrin_suggest(dropped.c_str(), found, 8) >= 1;
                  r += valdrin_explain(typo.data(), typo.size(), &d, sentence, sizeof sentence) > 0;
                  // The space is the thirteenth character, after the twelve of USB\VID_046D.
                  r += valdrin_suspect("USB\\VID_046D PID_C52B") == 13;
                  r += valdrin_likely(&p, &at, likely, VALDRIN_LIKELY_MAX) >= 1;
              }),
              0);
    EXPECT_EQ(r, 5);
}

// The reading of pasted lines: a bare code, one among other text, a typo, a
// wrapped code in a text of many lines, and the records of each.
TEST(NoAllocation, ReadingLines)
{
    char code[VALDRIN_CODE_MAX + 1];
    const valdrin_time at = {2024, 5, 17, 19, 35, 0, 0};
    ASSERT_GE(valdrin_encrypt_from("PCI\\VEN_8086&DEV_15B8", &at, nullptr, code, sizeof code), 0);
    const std::string c = code;
    const std::string lines[] = {c, "Device code: \xE2\x80\x9C" + c + "\xE2\x80\x9D.",
                                 c.substr(0, 60) + "#" + c.substr(61), " \t"};
    // Breaks the 102 symbols after the 76th, then adds an empty line and the same code unbroken.
    const std::string text = c.substr(0, 76) + "\n" + c.substr(76) + "\n\n" + c + "\n";
    static valdrin_verdict v;
    static char record[VALDRIN_RECORD_SIZE];
    int r = 0;
    EXPECT_EQ(allocations_in([&] {
                  for (const std::string &line : lines) {
                      valdrin_read_line(line.data(), line.size(), &at, VALDRIN_READ_LIKELY, &v);
                      r += valdrin_record(&v, "line", 1, 0, record, sizeof record) >= 0;
                  }
                  // Each call reports how many bytes it took, and the next starts there; a result
                  // of zero or less ends the loop, which otherwise would not advance.
                  for (size_t off = 0; off < text.size();) {
                      const int taken = valdrin_read_next(text.data() + off, text.size() - off, &at, 0, &v);
                      if (taken <= 0)
                          break;
                      off += static_cast<size_t>(taken);
                      // v is overwritten by the next read, so its record has to be made first.
                      r += valdrin_record(&v, "line", 1, 0, record, sizeof record) >= 0;
                  }
              }),
              0);
    // Four from lines and three from text, although text has four lines.
    EXPECT_EQ(r, 7);
}

TEST(NoAllocation, StrerrorAndClass)
{
    size_t total = 0;
    EXPECT_EQ(allocations_in([&] {
                  // Begins at 1, which is no status, so the answer to an unknown value is measured
                  // too.
                  for (int status = 1; status >= -12; --status)
                      total += std::strlen(valdrin_strerror(status));
              }),
              0);
    EXPECT_GT(total, 0u);
    CVALDRIN a, b;
    CVALDRIN *result = nullptr;
    EXPECT_EQ(allocations_in([&] { result = &(a = b); }), 0);
    EXPECT_EQ(result, &a);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the test framework starts, and in a process of its own: anything the
    // library allocated once, on first use, would no longer show after an earlier call.
    if (argc == 2 && std::strcmp(argv[1], "--first-encrypt") == 0) {
        char code[VALDRIN_CODE_MAX + 1];
        int n = -1;
        const long count = allocations_in([&] { n = valdrin_encrypt("PCI\\VEN_8086&DEV_15B8", code, sizeof code); });
        // Printed only after the measurement, since stdio may allocate a buffer for its first
        // output.
        std::printf("first valdrin_encrypt of the process: %ld allocation(s), result %d\n", count, n);
        return count == 0 && n > 0 ? 0 : 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
