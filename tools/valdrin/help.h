// SPDX-License-Identifier: MIT
// The tool's help texts, written as its manual page.
#pragma once

#include <string_view>

#include "commands.h"

namespace valdrin_cli {

extern const std::string_view kHelp;
std::string_view command_help(command c);

} // namespace valdrin_cli
