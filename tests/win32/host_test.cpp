// SPDX-License-Identifier: MIT
// A Windows host of VALDRIN.dll, as the library's hosts use it: loaded with
// LoadLibraryA, its calls looked up by ordinal and by name, nothing linked.
//
//   host_test [gtest flags]   the tests below
//   host_test encode          hex texts on stdin, one a line -> code strings
//   host_test decode          code strings on stdin -> hex texts, or "error N"
//   host_test thread-ending-late | thread-left-running
//                             no test, with a thread that ends a second after
//                             them or never: the program waits for the one,
//                             fails on the other (ends_alone.sh)
//
// The two filters let crosscheck.py pass codes between this DLL and the
// Linux library.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "run_alone.h"
#include "support.h"
#include "valdrin.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);

namespace {

using valdrin_test::from_hex;
using valdrin_test::to_hex;

using cl_fn = char *(*)(const char *, char *);
using encrypt_fn = int (*)(const char *, char *, size_t);
using decrypt_fn = int (*)(const char *, char *, size_t);
#if defined(__i386__)
// The member call convention on a plain function pointer. g++ applies it and,
// under -Wpedantic, notes that the type is no class's member.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wattributes"
using assign_fn = void *(__attribute__((thiscall)) *)(void *self, const void *other);
#  pragma GCC diagnostic pop
#else
// x86-64 has one convention: `this` is the first argument, in RCX.
using assign_fn = void *(*)(void *self, const void *other);
#endif

template <class F> F as(FARPROC p)
{
    // Through the one function type that casts to every other without a
    // warning; the DLL's table says what each entry really is.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

constexpr const char kDll[] = "VALDRIN.dll";
// CVALDRIN::operator= as Visual C++ names it for this architecture.
#if defined(__i386__)
constexpr const char kAssignName[] = "??4CVALDRIN@@QAEAAV0@ABV0@@Z";
#else
constexpr const char kAssignName[] = "??4CVALDRIN@@QEAAAEAV0@AEBV0@@Z";
#endif

HMODULE load_dll()
{
    static const HMODULE module = LoadLibraryA(kDll);
    return module;
}

FARPROC by_ordinal(WORD ordinal) { return GetProcAddress(load_dll(), MAKEINTRESOURCEA(ordinal)); }

FARPROC by_name(const char *name) { return GetProcAddress(load_dll(), name); }

class Dll : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NE(load_dll(), nullptr) << kDll << ": error " << GetLastError(); }
    void SetUp() override { ASSERT_NE(load_dll(), nullptr); }
};

// ---------------------------------------------------------------- exports

struct export_row {
    WORD ordinal;
    const char *name;
};

constexpr export_row kExports[] = {
    {1, kAssignName},
    {2, "cl_decrypt"},
    {3, "cl_encrypt"},
    {4, "valdrin_decrypt"},
    {5, "valdrin_encrypt"},
    {6, "valdrin_encrypt_at"},
    {7, "valdrin_inspect"},
    {8, "valdrin_strerror"},
    {9, "valdrin_readings"},
    {10, "valdrin_encrypt_from"},
    {11, "valdrin_check"},
    {12, "valdrin_version"},
    {13, "valdrin_suspect"},
    {14, "valdrin_suggest"},
    {15, "valdrin_likely"},
    {16, "valdrin_explain"},
    {17, "valdrin_time_from_text"},
    {18, "valdrin_time_to_text"},
    {19, "valdrin_read_line"},
    {20, "valdrin_read_next"},
    {21, "valdrin_record"},
};
constexpr WORD kLastOrdinal = 21;

TEST_F(Dll, EveryOrdinalAndItsNameGiveTheSameAddress)
{
    for (const export_row &e : kExports) {
        SCOPED_TRACE(e.name);
        const FARPROC n = by_ordinal(e.ordinal);
        EXPECT_NE(n, nullptr) << "ordinal " << e.ordinal;
        EXPECT_EQ(n, by_name(e.name)) << "ordinal " << e.ordinal;
    }
}

TEST_F(Dll, ExportsNothingElse)
{
    EXPECT_EQ(by_ordinal(kLastOrdinal + 1), nullptr);
    EXPECT_EQ(by_ordinal(0), nullptr);
    // Neither the entry callback nor the member under the compiler's own name,
    // nor the other architecture's decorated name.
    for (const char *name :
         {"DllMain", "DllMain@12", "_DllMain@12", "_ZN8CVALDRINaSERKS_", "__ZN8CVALDRINaSERKS_", "_cl_encrypt",
          "read_utc_clock", "??4CVALDRIN@@QAEAAV0@ABV0@@Z", "??4CVALDRIN@@QEAAAEAV0@AEBV0@@Z"})
        if (std::strcmp(name, kAssignName) != 0) {
            EXPECT_EQ(by_name(name), nullptr) << name;
        }
}

// The calls about the format, reached by their ordinals as a host that
// links by ordinal reaches them.
TEST_F(Dll, FormatCallsByOrdinal)
{
    using readings_fn = int (*)(const valdrin_params *, valdrin_time *, size_t);
    using from_fn = int (*)(const char *, const valdrin_time *, valdrin_time *, char *, size_t);
    using check_fn = int (*)(const char *, valdrin_diagnosis *);
    using version_fn = const char *(*)(void);
    using inspect_fn = int (*)(const char *, valdrin_params *);
    const valdrin_time from{2150, 6, 1, 12, 0, 0, 300};
    char code[VALDRIN_CODE_MAX + 1];
    valdrin_time used{};
    ASSERT_EQ(as<from_fn>(by_ordinal(10))("abc", &from, &used, code, sizeof code), 48);
    valdrin_params p{};
    ASSERT_EQ(as<inspect_fn>(by_ordinal(7))(code, &p), VALDRIN_OK);
    valdrin_time readings[16];
    ASSERT_EQ(as<readings_fn>(by_ordinal(9))(&p, readings, 16), 12);
    EXPECT_EQ(readings[11].year, 2150);
    EXPECT_EQ(readings[11].millisecond, 300);
    code[4] = '#';
    valdrin_diagnosis d{};
    EXPECT_EQ(as<check_fn>(by_ordinal(11))(code, &d), VALDRIN_E_SYMBOL);
    EXPECT_EQ(d.field, VALDRIN_FIELD_KEY);
    EXPECT_EQ(d.position, 5);
    EXPECT_STREQ(as<version_fn>(by_ordinal(12))(), VALDRIN_VERSION_STRING);
}

// The calls about what a text is for, by their ordinals: a mistyped code is
// explained and mended, its likely reading found. The suggestion's layout is
// the one the header states for every architecture.
TEST_F(Dll, TrustCallsByOrdinal)
{
    static_assert(offsetof(valdrin_suggestion, text) == 259 && offsetof(valdrin_suggestion, edit) == 336 &&
                  offsetof(valdrin_suggestion, position) == 340 && sizeof(valdrin_suggestion) == 344);
    using suspect_fn = int (*)(const char *);
    using suggest_fn = int (*)(const char *, valdrin_suggestion *, size_t);
    using likely_fn = int (*)(const valdrin_params *, const valdrin_time *, valdrin_time *, size_t);
    using explain_fn = int (*)(const char *, size_t, valdrin_diagnosis *, char *, size_t);
    using from_fn = int (*)(const char *, const valdrin_time *, valdrin_time *, char *, size_t);
    using inspect_fn = int (*)(const char *, valdrin_params *);
    EXPECT_EQ(as<suspect_fn>(by_ordinal(13))("USB\\VID_046D PID_C52B"), 13);
    const valdrin_time made{2024, 5, 17, 19, 35, 0, 0};
    char code[VALDRIN_CODE_MAX + 1];
    valdrin_time used{};
    ASSERT_EQ(as<from_fn>(by_ordinal(10))("ACPI\\PNP0A08", &made, &used, code, sizeof code), 75);
    std::string typo = code;
    typo[16] = '#';
    char sentence[VALDRIN_SENTENCE_SIZE];
    valdrin_diagnosis d{};
    ASSERT_GT(as<explain_fn>(by_ordinal(16))(typo.data(), typo.size(), &d, sentence, sizeof sentence), 0);
    EXPECT_STREQ(sentence, "'#' is not a code symbol (position 17, in the header's multiplier field)");
    EXPECT_EQ(d.status, VALDRIN_E_SYMBOL);
    valdrin_suggestion s[4];
    ASSERT_GE(as<suggest_fn>(by_ordinal(14))(typo.c_str(), s, 4), 1);
    EXPECT_STREQ(s[0].code, code);
    EXPECT_STREQ(s[0].text, "ACPI\\PNP0A08");
    EXPECT_EQ(s[0].edit, VALDRIN_EDIT_REPLACE);
    EXPECT_EQ(s[0].position, 17);
    valdrin_params p{};
    ASSERT_EQ(as<inspect_fn>(by_ordinal(7))(code, &p), VALDRIN_OK);
    const valdrin_time now{2024, 5, 17, 19, 45, 0, 0};
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    ASSERT_GE(as<likely_fn>(by_ordinal(15))(&p, &now, likely, VALDRIN_LIKELY_MAX), 1);
    EXPECT_EQ(likely[0].hour, used.hour);
    EXPECT_EQ(likely[0].minute, used.minute);
    EXPECT_EQ(likely[0].millisecond, used.millisecond);
}

// The calls about times as texts, by their ordinals: an offset taken off
// across a year's end, the fault's position, the text written back.
TEST_F(Dll, TimeTextCallsByOrdinal)
{
    using from_text_fn = int (*)(const char *, valdrin_time *, int *);
    using to_text_fn = int (*)(const valdrin_time *, char *, size_t);
    valdrin_time t{};
    int position = -1;
    ASSERT_EQ(as<from_text_fn>(by_ordinal(17))("2024-12-31T23:30:00.250-01:00", &t, &position), VALDRIN_OK);
    EXPECT_EQ(position, 0);
    char text[VALDRIN_TIME_TEXT_SIZE];
    EXPECT_EQ(as<to_text_fn>(by_ordinal(18))(&t, text, sizeof text), 24);
    EXPECT_STREQ(text, "2025-01-01T00:30:00.250Z");
    EXPECT_EQ(as<from_text_fn>(by_ordinal(17))("2016-12-31T23:59:60Z", &t, &position), VALDRIN_E_TIME_TEXT);
    EXPECT_EQ(position, 18);
    EXPECT_EQ(as<from_text_fn>(by_ordinal(17))("30828-01-01T00:00:00Z", &t, &position), VALDRIN_E_CLOCK);
    EXPECT_EQ(as<to_text_fn>(by_ordinal(18))(&t, text, 25), VALDRIN_E_BUFFER);
    EXPECT_EQ(as<to_text_fn>(by_ordinal(18))(&t, text, sizeof text), 25);
    EXPECT_STREQ(text, "30828-01-01T00:00:00.000Z");
}

// The reading of pasted lines, by its ordinals: a code in quotes after a
// label, a code wrapped over two lines, and the record, in the layout the
// header gives on every platform.
TEST_F(Dll, ReadingCallsByOrdinal)
{
    using encrypt_from_fn = int (*)(const char *, const valdrin_time *, valdrin_time *, char *, size_t);
    using read_line_fn = int (*)(const char *, size_t, const valdrin_time *, unsigned, valdrin_verdict *);
    using read_next_fn = int (*)(const char *, size_t, const valdrin_time *, unsigned, valdrin_verdict *);
    using record_fn = int (*)(const valdrin_verdict *, const char *, size_t, unsigned, char *, size_t);
    static_assert(sizeof(valdrin_verdict) == 6860 && offsetof(valdrin_verdict, suggestion) == 1356);
    const valdrin_time at{2024, 5, 17, 19, 35, 0, 0};
    char code[VALDRIN_CODE_MAX + 1];
    ASSERT_GT(as<encrypt_from_fn>(by_ordinal(10))("PCI\\VEN_8086&DEV_15B8", &at, nullptr, code, sizeof code), 76);
    const std::string c = code;
    static valdrin_verdict v;
    const std::string line = "Device code: \xE2\x80\x9C" + c + "\xE2\x80\x9D.";
    EXPECT_EQ(as<read_line_fn>(by_ordinal(19))(line.data(), line.size(), &at, VALDRIN_READ_LIKELY, &v), VALDRIN_OK);
    EXPECT_EQ(v.ok, 1);
    EXPECT_EQ(std::string(v.text, static_cast<size_t>(v.text_length)), "PCI\\VEN_8086&DEV_15B8");
    EXPECT_EQ(v.changes, 2);
    EXPECT_EQ(v.line_character, 15);
    EXPECT_EQ(v.line_byte, 17);
    const std::string text = c.substr(0, 76) + "\r\n" + c.substr(76) + "\r\n";
    EXPECT_EQ(as<read_next_fn>(by_ordinal(20))(text.data(), text.size(), &at, 0, &v), static_cast<int>(text.size()));
    EXPECT_EQ(v.lines, 2);
    static char record[VALDRIN_RECORD_SIZE];
    const int n = as<record_fn>(by_ordinal(21))(&v, "line", 5, 0, record, sizeof record);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(record).rfind("{\"line\":5,\"ok\":true,\"text\":\"PCI\\\\VEN_8086&DEV_15B8\"", 0), 0u)
        << record;
    EXPECT_NE(std::string(record).find("\"lines\":[5,6]"), std::string::npos) << record;
}

TEST_F(Dll, LoadsAgainAfterItIsReleased)
{
    // A second handle and its release leave the first one working; a fresh
    // load after the last release attaches again.
    const HMODULE again = LoadLibraryA(kDll);
    ASSERT_EQ(again, load_dll());
    EXPECT_TRUE(FreeLibrary(again));
    char out[VALDRIN_TEXT_MAX + 1];
    EXPECT_EQ(as<cl_fn>(by_ordinal(2))("", out), out);
}

// ---------------------------------------------------- the member function

#if defined(__i386__)
// Calls a member the way code from the platform's own compiler does: this in
// ECX, the argument pushed, and the callee pops it. Returns what EAX holds
// after the call; *unpopped receives how many argument bytes the callee left
// on the stack.
void *call_member(FARPROC fn, void *self, const void *other, long *unpopped)
{
    void *result;
    long left;
    void *ecx = self;
    void *saved;
    __asm__ volatile(
        "movl %%esp, %[saved]\n\t"
        "pushl %[other]\n\t"
        "call *%[fn]\n\t"
        "movl %[saved], %%edx\n\t"
        "subl %%esp, %%edx\n\t"
        "movl %[saved], %%esp"
        : "=a"(result), "=d"(left), "+c"(ecx), [saved] "=&S"(saved)
        : [other] "r"(other), [fn] "r"(fn)
        : "memory", "cc");
    *unpopped = left;
    return result;
}

TEST_F(Dll, AssignmentTakesThisInEcxPopsItsArgumentAndReturnsThis)
{
    const FARPROC fn = by_ordinal(1);
    ASSERT_NE(fn, nullptr);
    // The class has no data; the bytes around the objects must stay as they are.
    unsigned char left[16], right[16];
    std::memset(left, 0x5A, sizeof left);
    std::memset(right, 0xC3, sizeof right);
    long unpopped = -1;
    EXPECT_EQ(call_member(fn, left + 8, right + 8, &unpopped), left + 8);
    EXPECT_EQ(unpopped, 0) << "the callee must pop its one stack argument";
    for (size_t i = 0; i < sizeof left; ++i) {
        EXPECT_EQ(left[i], 0x5A) << i;
        EXPECT_EQ(right[i], 0xC3) << i;
    }
    EXPECT_EQ(call_member(fn, right, right, &unpopped), right) << "self-assignment";
    EXPECT_EQ(unpopped, 0);
}

#else
TEST_F(Dll, AssignmentTakesThisFirstAndReturnsIt)
{
    const assign_fn assign = as<assign_fn>(by_ordinal(1));
    ASSERT_NE(assign, nullptr);
    unsigned char left[16], right[16];
    std::memset(left, 0x5A, sizeof left);
    std::memset(right, 0xC3, sizeof right);
    EXPECT_EQ(assign(left + 8, right + 8), left + 8);
    for (size_t i = 0; i < sizeof left; ++i) {
        EXPECT_EQ(left[i], 0x5A) << i;
        EXPECT_EQ(right[i], 0xC3) << i;
    }
    EXPECT_EQ(assign(right, right), right) << "self-assignment";
}
#endif

TEST_F(Dll, AssignmentThroughAThiscallPointer)
{
    const assign_fn assign = as<assign_fn>(by_name(kAssignName));
    ASSERT_NE(assign, nullptr);
    CVALDRIN a, b;
    EXPECT_EQ(assign(&a, &b), &a);
    EXPECT_EQ(assign(&b, &a), &b);
}

// ------------------------------------------------------------- DllMain

TEST(EntryCallback, ReturnsTrueForEveryReason)
{
    const DWORD reasons[] = {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH};
    for (DWORD reason : reasons) {
        SetLastError(12345);
        EXPECT_TRUE(DllMain(nullptr, reason, nullptr)) << "reason " << reason;
        EXPECT_EQ(GetLastError(), 12345u) << "reason " << reason;
    }
}

// ------------------------------------------------------- version resource

// The version resource of a file: every binary valdrin ships for Windows
// has one, with the DLL's file and product versions.
class VersionInfo {
public:
    explicit VersionInfo(const std::string &path)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        if (size == 0)
            return;
        info_.resize(size);
        if (!GetFileVersionInfoA(path.c_str(), 0, size, info_.data()))
            info_.clear();
    }

    bool present() const { return !info_.empty(); }

    // The value at a VerQueryValueA path, or nullptr; *size receives its size.
    void *query(const char *path, UINT *size)
    {
        void *value = nullptr;
        *size = 0;
        return VerQueryValueA(info_.data(), path, &value, size) ? value : nullptr;
    }

    // The string table's path prefix, "\\StringFileInfo\\040904B0\\".
    std::string block()
    {
        UINT size;
        const auto *lang = static_cast<const WORD *>(query("\\VarFileInfo\\Translation", &size));
        if (lang == nullptr || size != 4u)
            return {};
        char text[64];
        std::snprintf(text, sizeof text, "\\StringFileInfo\\%04X%04X\\", lang[0], lang[1]);
        return text;
    }

    std::string string(const char *name)
    {
        UINT size;
        const auto *value = static_cast<const char *>(query((block() + name).c_str(), &size));
        return value == nullptr ? std::string("(none)") : std::string(value);
    }

private:
    std::vector<char> info_;
};

class Version : public Dll {
protected:
    void SetUp() override
    {
        Dll::SetUp();
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(load_dll(), path, sizeof path);
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, sizeof path);
        dll_path_ = path;
        info_ = std::make_unique<VersionInfo>(dll_path_);
        ASSERT_TRUE(info_->present()) << path << " has no version resource";
    }

    void *query(const char *path, UINT *size) { return info_->query(path, size); }

    // The folder of the DLL, where the build puts the programs too.
    std::string folder() const { return dll_path_.substr(0, dll_path_.find_last_of("\\/") + 1); }

    std::string dll_path_;
    std::unique_ptr<VersionInfo> info_;
};

TEST_F(Version, FixedPart)
{
    UINT size;
    const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(query("\\", &size));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // File version 1.0.1.2, product version 1.0.0.2.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00010002u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);
    // The header's macros say the same.
    EXPECT_EQ(fixed->dwFileVersionMS,
              static_cast<DWORD>(VALDRIN_FILE_VERSION_MAJOR << 16 | VALDRIN_FILE_VERSION_MINOR));
    EXPECT_EQ(fixed->dwFileVersionLS,
              static_cast<DWORD>(VALDRIN_FILE_VERSION_PATCH << 16 | VALDRIN_FILE_VERSION_BUILD));
    EXPECT_EQ(fixed->dwProductVersionMS,
              static_cast<DWORD>(VALDRIN_PRODUCT_VERSION_MAJOR << 16 | VALDRIN_PRODUCT_VERSION_MINOR));
    EXPECT_EQ(fixed->dwProductVersionLS,
              static_cast<DWORD>(VALDRIN_PRODUCT_VERSION_PATCH << 16 | VALDRIN_PRODUCT_VERSION_BUILD));
}

TEST_F(Version, StringsInUsEnglish)
{
    UINT size;
    const auto *lang = static_cast<const WORD *>(query("\\VarFileInfo\\Translation", &size));
    ASSERT_NE(lang, nullptr);
    ASSERT_EQ(size, 4u) << "one language";
    EXPECT_EQ(lang[0], 0x0409) << "US English";
    EXPECT_TRUE(lang[1] == 1200 || lang[1] == 1252) << "code page " << lang[1];

    const struct {
        const char *name, *value;
    } strings[] = {
        {"FileVersion", "1, 0, 1, 2"},       {"ProductVersion", "1, 0, 0, 2"},
        {"FileDescription", "VALDRIN"},      {"InternalName", "VALDRIN"},
        {"OriginalFilename", "VALDRIN.dll"}, {"Comments", "Encrypt the Device Enum ID"},
        {"ProductName", "valdrin"},          {"LegalCopyright", "Copyright (c) 2026 The valdrin authors. MIT licence."},
    };
    for (const auto &s : strings)
        EXPECT_EQ(info_->string(s.name), s.value) << s.name;
    EXPECT_EQ(info_->string("CompanyName"), "(none)");
}

// valdrin.exe and valdrin-trace.exe, beside the DLL in the build: programs
// with their own names and description, the DLL's versions and notice.
TEST_F(Version, Programs)
{
    UINT size;
    const auto *dll = static_cast<const VS_FIXEDFILEINFO *>(query("\\", &size));
    ASSERT_NE(dll, nullptr);
    const struct {
        const char *file, *internal, *description;
    } programs[] = {
        {"valdrin.exe", "valdrin", "valdrin command-line tool: device IDs to code strings and back"},
        {"valdrin-trace.exe", "valdrin-trace", "valdrin trace viewer: shows the trace channel's messages"},
    };
    for (const auto &p : programs) {
        const std::string path = folder() + p.file;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << path << " is not built (VALDRIN_BUILD_TOOLS)";
        VersionInfo info(path);
        ASSERT_TRUE(info.present()) << path << " has no version resource";
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(info.query("\\", &size));
        ASSERT_NE(fixed, nullptr) << path;
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP)) << path;
        EXPECT_EQ(fixed->dwFileVersionMS, dll->dwFileVersionMS) << path;
        EXPECT_EQ(fixed->dwFileVersionLS, dll->dwFileVersionLS) << path;
        EXPECT_EQ(fixed->dwProductVersionMS, dll->dwProductVersionMS) << path;
        EXPECT_EQ(fixed->dwProductVersionLS, dll->dwProductVersionLS) << path;
        for (const char *name : {"FileVersion", "ProductVersion", "ProductName", "LegalCopyright"})
            EXPECT_EQ(info.string(name), info_->string(name)) << path << ": " << name;
        EXPECT_EQ(info.string("FileDescription"), p.description) << path;
        EXPECT_EQ(info.string("InternalName"), p.internal) << path;
        EXPECT_EQ(info.string("OriginalFilename"), p.file) << path;
    }
}

// ------------------------------------------------------------ round trips

// One thread's work: every length 0..73, several texts each, through both
// the legacy pair (looked up by ordinal) and the sized calls (by name).
// Returns the failures it saw.
std::vector<std::string> round_trips(uint64_t seed, int reps)
{
    const auto cl_decrypt = as<cl_fn>(by_ordinal(2));
    const auto cl_encrypt = as<cl_fn>(by_ordinal(3));
    const auto encrypt = as<encrypt_fn>(by_name("valdrin_encrypt"));
    const auto decrypt = as<decrypt_fn>(by_name("valdrin_decrypt"));
    std::mt19937_64 rng(seed);
    std::vector<std::string> failures;
    auto fail = [&](const std::string &text, const std::string &what) {
        failures.push_back(what + " for text " + to_hex(text));
    };
    for (int rep = 0; rep < reps; ++rep) {
        for (size_t n = 0; n <= VALDRIN_TEXT_MAX; ++n) {
            // Half the texts keep to bytes 128..255.
            std::string text = valdrin_test::random_text(rng, n, rep % 2 ? 128 : 1, 255);
            const size_t code_len = 39 + 3 * n;

            // The legacy writer gets exactly 3n + 40 bytes and a guard behind.
            valdrin_test::guarded code(code_len + 1 + 8);
            if (cl_encrypt(text.c_str(), code.data()) != code.data()) {
                fail(text, "cl_encrypt did not return its buffer");
                continue;
            }
            if (std::strlen(code.data()) != code_len || !code.untouched_from(code_len + 1))
                fail(text, "cl_encrypt wrote " + std::to_string(std::strlen(code.data())) + " symbols");
            valdrin_test::guarded back(VALDRIN_TEXT_MAX + 1 + 8);
            if (cl_decrypt(code.data(), back.data()) != back.data() || text != back.data() ||
                !back.untouched_from(n + 1))
                fail(text, "cl_decrypt gave " + to_hex(back.data()));

            char sized[VALDRIN_CODE_MAX + 1];
            char plain[VALDRIN_TEXT_MAX + 1];
            const int m = encrypt(text.c_str(), sized, VALDRIN_CODE_SIZE(n));
            if (m != static_cast<int>(code_len))
                fail(text, "valdrin_encrypt returned " + std::to_string(m));
            else if (decrypt(sized, plain, n + 1) != static_cast<int>(n) || text != plain)
                fail(text, "valdrin_decrypt did not give the text back");
        }
    }
    return failures;
}

TEST_F(Dll, EveryLengthRoundTripsOnEightThreadsAtOnce)
{
    VALDRIN_SEEDED_RNG(rng);
    constexpr int kThreads = 8, kReps = 4;
    std::vector<std::vector<std::string>> failures(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        const uint64_t seed = rng();
        threads.emplace_back([&, t, seed] {
            // All eight start together, so their calls overlap.
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            failures[static_cast<size_t>(t)] = round_trips(seed, kReps);
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        for (const std::string &f : failures[static_cast<size_t>(t)])
            ADD_FAILURE() << "thread " << t << ": " << f;
}

// ------------------------------------------------------ ending alone

// For ends_alone.sh: a thread that ends a second after the tests, and one
// that never ends (run_alone.cpp).
DWORD WINAPI end_late(LPVOID)
{
    Sleep(1000);
    std::printf("the late thread ended\n");
    std::fflush(stdout);
    return 0;
}

DWORD WINAPI never_end(LPVOID)
{
    Sleep(INFINITE);
    return 0;
}

// ------------------------------------------- filters for the cross-check

int encode_lines()
{
    const auto encrypt = as<encrypt_fn>(by_name("valdrin_encrypt"));
    if (encrypt == nullptr)
        return 2;
    std::string line;
    while (std::getline(std::cin, line)) {
        char code[VALDRIN_CODE_MAX + 1];
        const int n = encrypt(from_hex(line.c_str()).c_str(), code, sizeof code);
        if (n < 0)
            std::printf("error %d\n", n);
        else
            std::printf("%s\n", code);
    }
    return 0;
}

int decode_lines()
{
    const auto decrypt = as<decrypt_fn>(by_name("valdrin_decrypt"));
    if (decrypt == nullptr)
        return 2;
    std::string line;
    while (std::getline(std::cin, line)) {
        char text[VALDRIN_TEXT_MAX + 1];
        const int n = decrypt(line.c_str(), text, sizeof text);
        if (n < 0)
            std::printf("error %d\n", n);
        else
            std::printf("%s\n", to_hex(text).c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "encode") == 0 || std::strcmp(argv[1], "decode") == 0)) {
        if (load_dll() == nullptr) {
            std::fprintf(stderr, "host_test: cannot load %s: error %lu\n", kDll, GetLastError());
            return 2;
        }
        return argv[1][0] == 'e' ? encode_lines() : decode_lines();
    }
    if (argc == 2 &&
        (std::strcmp(argv[1], "thread-ending-late") == 0 || std::strcmp(argv[1], "thread-left-running") == 0)) {
        const HANDLE thread = CreateThread(nullptr, 0, argv[1][7] == 'e' ? end_late : never_end, nullptr, 0, nullptr);
        if (thread == nullptr) {
            std::fprintf(stderr, "host_test: cannot start a thread: error %lu\n", GetLastError());
            return 2;
        }
        CloseHandle(thread);
        argc = 1;
        ::testing::InitGoogleTest(&argc, argv);
        GTEST_FLAG_SET(filter, "-*");
        return valdrin_test::run_all_tests_alone();
    }
    ::testing::InitGoogleTest(&argc, argv);
    // The process ends with this thread alone, as a host that has stopped
    // its threads does (run_alone.cpp).
    return valdrin_test::run_all_tests_alone();
}
