// SPDX-License-Identifier: MIT
// A C++ host that finds valdrin through find_package: it encrypts a device
// ID, decrypts the code again, and shows what the code's header carries.
#include <valdrin.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The checked calls, with statuses turned into exceptions.
void check(int status, const char *what)
{
    if (status < 0)
        throw std::runtime_error(std::string(what) + ": " + valdrin_strerror(status));
}

std::string encrypt(const std::string &text)
{
    char code[VALDRIN_CODE_MAX + 1];
    const int n = valdrin_encrypt(text.c_str(), code, sizeof code);
    check(n, "encrypt");
    return std::string(code, static_cast<size_t>(n));
}

std::string decrypt(const std::string &code)
{
    char text[VALDRIN_TEXT_MAX + 1];
    const int n = valdrin_decrypt(code.c_str(), text, sizeof text);
    check(n, "decrypt");
    return std::string(text, static_cast<size_t>(n));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string id = argc > 1 ? argv[1] : "USB\\VID_046D&PID_C52B&MI_00";
    try {
        const std::string code = encrypt(id);
        const std::string back = decrypt(code);
        if (back != id) {
            std::fprintf(stderr, "host: '%s' came back as '%s'\n", id.c_str(), back.c_str());
            return 1;
        }
        valdrin_params params;
        check(valdrin_inspect(code.c_str(), &params), "inspect");
        std::printf("id:   %s\ncode: %s\nkey %d, multiplier %d, addend %d\n", id.c_str(), code.c_str(), params.key,
                    params.multiplier, params.addend);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "host: %s\n", e.what());
        return 1;
    }
    return 0;
}
