// SPDX-License-Identifier: MIT
// The portable level of the one-pass reader, the reference the other levels
// are held against: every group by table look-ups, the key a byte (for the
// body two bytes) a step. It runs on every machine.
#include "parts.h"

namespace valdrin::portable {

ptrdiff_t read_one_pass(std::string_view code, char *text, cipher_params *header)
{
    return one_pass<read_groups, scalar_key>(code, text, header);
}

} // namespace valdrin::portable
