// SPDX-License-Identifier: MIT
// Every input under fuzz/rejects must be refused by the checked reader with
// the status its folder names (length, symbol, header, body), and by
// valdrin_inspect with the same status (a body fault aside, which inspect
// does not look at); the legacy reader takes each without harm.
//
//   check_rejects REJECTS_FOLDER
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "valdrin.h"

namespace fs = std::filesystem;

namespace {

// Ties a folder of inputs to the one status valdrin_decrypt must return for each file in it.
struct category {
    const char *folder;
    int status;
};

// Only folders listed here are visited, so a new kind of reject needs its own entry.
constexpr category kCategories[] = {
    {"length", VALDRIN_E_CODE_LENGTH},
    {"symbol", VALDRIN_E_SYMBOL},
    {"header", VALDRIN_E_HEADER},
    {"body", VALDRIN_E_BODY},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_rejects REJECTS_FOLDER\n");
        return 2;
    }
    int checked = 0;
    int failed = 0;
    for (const category &c : kCategories) {
        const fs::path dir = fs::path(argv[1]) / c.folder;
        std::vector<fs::path> files;
        std::error_code ec;
        // The error_code overloads report a folder that can't be opened through ec instead of
        // throwing; the iterator then equals end and the loop body never runs.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        // An empty folder stops the run with 2, since a missing set of inputs would otherwise pass
        // with nothing checked.
        if (ec || files.empty()) {
            std::fprintf(stderr, "check_rejects: no inputs in %s\n", dir.string().c_str());
            return 2;
        }
        // Directory order is unspecified; sorting keeps the messages in the same order from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            std::ifstream in(file, std::ios::binary);
            std::string code{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::string name = file.string();
            // c_str() would end at the zero and test a shorter code than the file holds, so the
            // file counts as failed and is not read further.
            if (code.find('\0') != std::string::npos) {
                std::fprintf(stderr, "%s: holds a zero byte; a code string cannot\n", name.c_str());
                ++failed;
                continue;
            }
            char text[VALDRIN_TEXT_MAX + 1];
            const int n = valdrin_decrypt(code.c_str(), text, sizeof text);
            valdrin_params params;
            const int r = valdrin_inspect(code.c_str(), &params);
            // For the body folder valdrin_decrypt must give VALDRIN_E_BODY while valdrin_inspect
            // gives VALDRIN_OK; in the other folders both give the same status.
            const int inspect_expected = c.status == VALDRIN_E_BODY ? VALDRIN_OK : c.status;
            char legacy[VALDRIN_TEXT_MAX + 1];
            // Without a terminating zero strnlen gives sizeof legacy, one more than
            // VALDRIN_TEXT_MAX, and the test fails. The call stands first because it fills the
            // buffer that strnlen reads.
            const bool legacy_ok = cl_decrypt(code.c_str(), legacy) == legacy &&
                                   strnlen(legacy, sizeof legacy) <= VALDRIN_TEXT_MAX;
            if (n != c.status || r != inspect_expected || !legacy_ok) {
                std::fprintf(stderr, "%s: valdrin_decrypt %d (%s), want %d; valdrin_inspect %d, want %d%s\n",
                             name.c_str(), n, valdrin_strerror(n), c.status, r, inspect_expected,
                             legacy_ok ? "" : "; cl_decrypt failed");
                ++failed;
            }
            ++checked;
        }
    }
    std::printf("check_rejects: %d inputs, %d not refused as their folder says\n", checked, failed);
    return failed == 0 ? 0 : 1;
}
