// SPDX-License-Identifier: MIT
// The line format of tests/vectors.txt, shared by the generator and the test.
// See the header of vectors.txt for the format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "valdrin.h"

namespace valdrin_vectors {

// Bytes 0x20..0x7e other than '\' stand for themselves; '\' is written "\\";
// every other byte as "\xHH", exactly two lower-case hex digits.
std::string escape(std::string_view bytes);
// The inverse; false for a stray '\' or a malformed "\x".
bool unescape(std::string_view field, std::string *bytes);

// "2024-05-17T13:45:30.123Z". The year has at least four digits, the other
// numbers at least two (three for the milliseconds); more when a value that
// is no calendar time needs them.
std::string format_reading(const valdrin_time &t);
bool parse_reading(std::string_view field, valdrin_time *t);

// "VALDRIN_OK", "VALDRIN_E_NULL", ... and back; status_value gives 1 for a
// name it does not know.
const char *status_name(int status);
int status_value(std::string_view name);

struct row {
    int line;                        // 1-based line number in the file
    std::vector<std::string> fields; // fields[0] is the kind; still escaped
};

// The rows of a vector file, comments and blank lines left out. false when
// the file cannot be read.
bool read_rows(const char *path, std::vector<row> *rows);

} // namespace valdrin_vectors
