// SPDX-License-Identifier: MIT
// Runs a fuzz target over stored inputs, without the fuzzing engine, so that
// every build (any compiler, any sanitizer, Windows under Wine) replays the
// committed corpora. Each argument is a file, or a folder whose files, at any
// depth, are fed one at a time in name order.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "check.h"

namespace fs = std::filesystem;

namespace {

bool collect(const fs::path &arg, std::vector<fs::path> &files)
{
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
        for (fs::recursive_directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        return !ec;
    }
    if (fs::is_regular_file(arg, ec)) {
        files.push_back(arg);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs; usage: %s FILE_OR_FOLDER...\n", argc > 0 ? argv[0] : "replay");
        return 2;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.string().c_str());
            return 2;
        }
        const std::string name = file.string();
        fuzz::current_input = name.c_str();
        // A copy of exactly the input's size: a read past its end is caught.
        fuzz::exact_buffer data(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.data());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.data()), data.size());
    }
    fuzz::current_input = nullptr;
    std::printf("replayed %lu inputs\n", static_cast<unsigned long>(files.size()));
    return 0;
}
