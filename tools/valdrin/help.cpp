// SPDX-License-Identifier: MIT
#include "help.h"

namespace valdrin_cli {

// Hands out the help texts as views of constants, for the whole tool or one command.
std::string_view manual() { return k_manual; }

std::string_view usage() { return k_usage; }

std::string_view command_help(command c)
{
    // Without a default label a compiler can warn about an enumerator that has no case.
    switch (c) {
    case command::encrypt: return k_encrypt;
    case command::decrypt: return k_decrypt;
    case command::inspect: return k_inspect;
    }
    return k_manual;
}

std::string_view command_usage(command c)
{
    switch (c) {
    case command::encrypt: return k_encrypt_usage;
    case command::decrypt: return k_decrypt_usage;
    case command::inspect: return k_inspect_usage;
    }
    return k_usage;
}

} // namespace valdrin_cli
