// SPDX-License-Identifier: MIT
// A host as Visual C++ builds it: compiled for the MSVC ABI (clang-cl) and
// linked by lld-link against VALDRIN.lib and nothing else but kernel32, so
// every call below goes through the names that import library gives, ordinal
// 1 under its decorated name included. It is compiled with another default
// calling convention (/Gz on 32-bit x86, /Gv on x86-64): only the header's
// explicit __cdecl makes the calls match the DLL.
//
// There is no C runtime: the program needs none of its headers or libraries,
// declares the three kernel32 calls it makes, and starts at host_start. It
// prints one line per check and exits with the number of checks that failed.
#include "valdrin.h"

extern "C" {
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *data, unsigned long size, unsigned long *written,
                                              void *overlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int status);
}

namespace {

constexpr unsigned long kStdOutput = static_cast<unsigned long>(-11);

size_t length(const char *s)
{
    size_t n = 0;
    while (s[n] != '\0')
        ++n;
    return n;
}

bool same(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

void print(const char *s)
{
    unsigned long written = 0;
    WriteFile(GetStdHandle(kStdOutput), s, static_cast<unsigned long>(length(s)), &written, nullptr);
}

void print_int(int v)
{
    char digits[16];
    char *p = digits + sizeof digits;
    *--p = '\0';
    const bool negative = v < 0;
    unsigned int u = negative ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        *--p = '-';
    print(p);
}

int failures = 0;

void check(bool ok, const char *what)
{
    print(ok ? "ok   " : "FAIL ");
    print(what);
    print("\n");
    if (!ok)
        ++failures;
}

bool same_time(const valdrin_time &a, const valdrin_time &b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.millisecond == b.millisecond;
}

void run()
{
    const char text[] = "USB\\VID_046D&PID_C52B\xe9\xff";
    const int n = static_cast<int>(sizeof text - 1);
    char code[VALDRIN_CODE_MAX + 1];
    char back[VALDRIN_TEXT_MAX + 1];

    check(same(valdrin_version(), VALDRIN_VERSION_STRING), "valdrin_version is the header's version");

    // Ordinal 1, imported under its decorated name.
    CVALDRIN a, b;
    CVALDRIN &alias = a;
    check(&(a = b) == &a && &(b = a) == &b && &(a = alias) == &a, "CVALDRIN::operator= returns its left operand");

    check(cl_encrypt(text, code) == code && length(code) == 39 + 3 * sizeof text - 3,
          "cl_encrypt writes 39 + 3n symbols");
    check(cl_decrypt(code, back) == back && same(back, text), "cl_decrypt gives the text back");

    const int m = valdrin_encrypt(text, code, sizeof code);
    check(m == 39 + 3 * n, "valdrin_encrypt returns the code length");
    check(valdrin_decrypt(code, back, sizeof back) == n && same(back, text), "valdrin_decrypt gives the text back");
    check(valdrin_encrypt(text, code, VALDRIN_CODE_SIZE(n) - 1) == VALDRIN_E_BUFFER,
          "valdrin_encrypt refuses a buffer one byte short");
    check(length(valdrin_strerror(VALDRIN_E_BUFFER)) > 0, "valdrin_strerror names a status");

    // One reading: encrypt_from finds the first one that carries the text,
    // encrypt_at there makes the same code, and the header's readings hold it.
    const valdrin_time from = {2024, 2, 29, 23, 59, 59, 990};
    valdrin_time used = {0, 0, 0, 0, 0, 0, 0};
    char at_code[VALDRIN_CODE_MAX + 1];
    check(valdrin_encrypt_from(text, &from, &used, code, sizeof code) == 39 + 3 * n,
          "valdrin_encrypt_from makes a code");
    check(valdrin_encrypt_at(text, &used, at_code, sizeof at_code) == 39 + 3 * n && same(code, at_code),
          "valdrin_encrypt_at at the reading used makes the same code");
    valdrin_params params = {0, 0, 0};
    check(valdrin_inspect(code, &params) == VALDRIN_OK && params.key >= 256 && params.key <= 999,
          "valdrin_inspect reads the header");
    valdrin_time readings[8];
    const int count = valdrin_readings(&params, readings, 8);
    bool listed = false;
    for (int i = 0; i < count && i < 8; ++i)
        listed = listed || same_time(readings[i], used);
    print("     readings of the header: ");
    print_int(count);
    print("\n");
    check(count >= 1 && listed, "valdrin_readings lists the reading the code was made at");

    // A foreign symbol in the body.
    code[41] = 'x';
    valdrin_diagnosis d = {0, 0, 0, 0};
    check(valdrin_check(code, &d) == VALDRIN_E_SYMBOL && d.field == VALDRIN_FIELD_BODY && d.position == 42 &&
              d.length == 1,
          "valdrin_check names the symbol at fault");
    check(valdrin_check(code, nullptr) == VALDRIN_E_NULL, "valdrin_check refuses a NULL diagnosis");
    char sentence[VALDRIN_SENTENCE_SIZE];
    check(valdrin_explain(code, length(code), nullptr, sentence, sizeof sentence) > 0,
          "valdrin_explain words the fault");
    valdrin_suggestion suggestions[2];
    check(valdrin_suggest(code, suggestions, 2) >= 0, "valdrin_suggest answers");
    check(valdrin_suspect("A B") == 2, "valdrin_suspect finds the space");
    valdrin_time likely[VALDRIN_LIKELY_MAX];
    check(valdrin_likely(&params, &used, likely, VALDRIN_LIKELY_MAX) >= 1, "valdrin_likely finds the reading");
    valdrin_time parsed = {0, 0, 0, 0, 0, 0, 0};
    char written[VALDRIN_TIME_TEXT_SIZE];
    check(valdrin_time_from_text("2024-05-17T21:35:00+02:00", &parsed, nullptr) == VALDRIN_OK &&
              valdrin_time_to_text(&parsed, written, sizeof written) == 24 &&
              valdrin_time_from_text(written, &parsed, nullptr) == VALDRIN_OK && parsed.hour == 19,
          "valdrin_time_from_text and valdrin_time_to_text");
}

} // namespace

extern "C" void __cdecl host_start()
{
    run();
    print(failures == 0 ? "all checks passed\n" : "some checks failed\n");
    ExitProcess(static_cast<unsigned int>(failures));
}
