// SPDX-License-Identifier: MIT
// A C++ host of the public header, compiled at every C++ standard from
// C++98 on: the legacy class is there for old hosts, so the header must not
// need a newer one.
#include <cstdio>
#include <cstring>

#include <valdrin.h>

int main()
{
    const char text[] = "ACPI\\PNP0A08";
    char code[VALDRIN_CODE_MAX + 1];
    char back[VALDRIN_TEXT_MAX + 1];
    if (cl_encrypt(text, code) != code || cl_decrypt(code, back) != back || std::strcmp(back, text) != 0) {
        std::fputs("cl_encrypt and cl_decrypt do not round-trip\n", stderr);
        return 1;
    }
    // The class's copy assignment comes from the library and returns *this.
    CVALDRIN a;
    const CVALDRIN b = a;
    if (&(a = b) != &a) {
        std::fputs("CVALDRIN::operator= does not return *this\n", stderr);
        return 1;
    }
    std::printf("%s %s\n", valdrin_version(), code);
    return 0;
}
