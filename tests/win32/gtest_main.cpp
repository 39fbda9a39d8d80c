// SPDX-License-Identifier: MIT
// The main of the Windows test programs that have none of their own, in
// place of GoogleTest's: the same, but the process ends with its first
// thread alone (run_alone.cpp says why).
#include <gtest/gtest.h>

#include "run_alone.h"

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return valdrin_test::run_all_tests_alone();
}
