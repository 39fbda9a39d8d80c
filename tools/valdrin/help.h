// SPDX-License-Identifier: MIT
// The tool's help texts. They are made from its manual page, man/valdrin.1,
// at build time (manual_text.cmake writes help_text.cpp): the page is their
// one source.
#pragma once

#include <string_view>

#include "commands.h"

namespace valdrin_cli {

std::string_view manual();                 // --help, help: the whole manual page
std::string_view usage();                  // -h: the name and the synopsis
std::string_view command_help(command c);  // COMMAND --help, help COMMAND
std::string_view command_usage(command c); // COMMAND -h: its synopsis

// Written by manual_text.cmake.
extern const std::string_view k_manual, k_usage, k_encrypt, k_encrypt_usage, k_decrypt, k_decrypt_usage, k_inspect,
    k_inspect_usage;

} // namespace valdrin_cli
