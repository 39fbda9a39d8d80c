// SPDX-License-Identifier: MIT
// The main of a test program that runs its tests at one level of the
// one-pass reader, named by --reader-level=NAME. On a machine that does not
// run that level, every test is skipped, saying so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "one_pass.h"

namespace {

class not_on_this_machine : public testing::Environment {
public:
    explicit not_on_this_machine(std::string name) : name_(std::move(name)) { }
    void SetUp() override { GTEST_SKIP() << "this machine does not run the reader level " << name_; }

private:
    std::string name_;
};

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    constexpr char kFlag[] = "--reader-level=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) != 0)
            continue;
        const std::string name = argv[i] + sizeof kFlag - 1;
        bool known = false;
        for (const valdrin::reader_level level : valdrin::kReaderLevels) {
            if (name != valdrin::reader_level_name(level))
                continue;
            known = true;
            if (!valdrin::use_reader_level(level))
                testing::AddGlobalTestEnvironment(new not_on_this_machine(name));
        }
        if (!known) {
            std::fprintf(stderr, "unknown reader level %s\n", name.c_str());
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
