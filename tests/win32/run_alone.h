// SPDX-License-Identifier: MIT
// How the Windows test programs run their tests and end: the tests on a
// thread of their own, and the process ended only once its first thread is
// the only one left (run_alone.cpp says why).
#ifndef VALDRIN_TESTS_WIN32_RUN_ALONE_H
#define VALDRIN_TESTS_WIN32_RUN_ALONE_H

namespace valdrin_test {

// Runs RUN_ALL_TESTS() on a new thread and waits for it, then for every
// other thread of the process to end. Returns the tests' status, or 1 after
// naming on standard error each thread still running after 30 seconds.
// Call it from main, after InitGoogleTest, and return what it returns.
int run_all_tests_alone();

} // namespace valdrin_test

#endif
