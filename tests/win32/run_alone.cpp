// SPDX-License-Identifier: MIT
// The Windows test programs end with one thread.
//
// GoogleTest keeps values per thread on Windows (the trace stack of
// SCOPED_TRACE, the reporter of failures) and, for each thread that gets
// one, starts a thread of its own that waits in WaitForSingleObject for that
// thread to end and then releases them. For the tests' thread that wait
// would last until the process ends, and Wine's 32-bit loader, ending a
// process while another of its threads waits on the server, now and then
// faults in that thread as it takes it down: the program prints PASSED and
// dies with SIGSEGV. With 8 programs at once that met 35 of 3,000 starts of
// a host test that used SCOPED_TRACE, 0 of 3,000 of one that got no such
// value, and 1 of 2,000 of a plain C program whose second thread waits for
// the first (11 of 3,000 when it frees the DLL before it ends, so freeing it
// does not help). The 64-bit loader met none. So the tests run on a
// thread of their own: when it ends, GoogleTest's waiting thread sees it,
// releases its values and ends too, and the process ends with its first
// thread alone, as a host that has stopped its threads does. A thread still
// running then is a thread the tests or the DLL left behind, and fails the
// program. Ended so, the host test met none in 10,000 starts.
#include "run_alone.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// How long the other threads get to end once the tests have ended.
constexpr ULONGLONG kThreadsEndWithinMs = 30000;

DWORD WINAPI run_tests(LPVOID status)
{
    *static_cast<int *>(status) = RUN_ALL_TESTS();
    return 0;
}

// The ids of this process's threads other than the calling one, as the
// system lists them now; false when it gives no list.
bool other_threads(std::vector<DWORD> *ids)
{
    ids->clear();
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ids->push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return true;
}

// Waits until every other thread of the process has ended, those that start
// meanwhile included, until the deadline; says which still run past it.
bool wait_until_alone(ULONGLONG deadline)
{
    std::vector<DWORD> ids;
    for (;;) {
        if (!other_threads(&ids)) {
            std::fprintf(stderr, "run_alone: cannot list the process's threads: error %lu\n", GetLastError());
            return false;
        }
        bool waited = false;
        std::vector<DWORD> running;
        for (const DWORD id : ids) {
            const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
            if (thread == nullptr)
                continue; // ended and gone since the list was made
            if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
                waited = true;
                const ULONGLONG now = GetTickCount64();
                const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
                if (WaitForSingleObject(thread, left) != WAIT_OBJECT_0)
                    running.push_back(id);
            }
            CloseHandle(thread);
        }
        if (!running.empty()) {
            std::fprintf(stderr, "run_alone: %zu thread(s) still running %llu s after the tests ended:", running.size(),
                         kThreadsEndWithinMs / 1000);
            for (const DWORD id : running)
                std::fprintf(stderr, " %lu", id);
            std::fprintf(stderr, "\n");
            return false;
        }
        // A pass that found every thread ended already: none started since.
        if (!waited)
            return true;
    }
}

} // namespace

int valdrin_test::run_all_tests_alone()
{
    int status = 1;
    const HANDLE runner = CreateThread(nullptr, 0, run_tests, &status, 0, nullptr);
    if (runner == nullptr) {
        std::fprintf(stderr, "run_alone: cannot start the tests' thread: error %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(runner, INFINITE);
    CloseHandle(runner);
    return wait_until_alone(GetTickCount64() + kThreadsEndWithinMs) ? status : 1;
}
