// SPDX-License-Identifier: MIT
// The entry callback of VALDRIN.dll. The library has no state: loading and
// unloading, on any thread, set up and release nothing.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
