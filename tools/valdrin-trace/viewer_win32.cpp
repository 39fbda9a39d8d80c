// SPDX-License-Identifier: MIT
// The viewer's window: hidden, top-level, class "TMainFrame", title "TRACE
// Window", printing every WM_COPYDATA it is sent.
#include "viewer.h"

#ifdef _WIN32

#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>

#  include <cerrno>
#  include <cstdio>
#  include <cstring>

#  include "trace.h"

namespace valdrin_trace {

using namespace valdrin;

namespace {

// Named after the window: whoever creates it first holds the viewer's name.
constexpr char kNameMutex[] = "Local\\valdrin-trace TMainFrame TRACE Window";

view g_view = view::text;
HWND g_window = nullptr;
int g_status = 0;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto *record = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
        if (record == nullptr)
            return FALSE;
        if (!print_message(static_cast<const unsigned char *>(record->lpData), record->cbData, g_view)) {
            complain("cannot write to standard output: %s", std::strerror(errno));
            g_status = 1;
            DestroyWindow(window);
        }
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY: PostQuitMessage(g_status); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

// Ctrl-C, Ctrl-Break and closing the console close the window, which ends
// the message loop.
BOOL WINAPI on_console_event(DWORD)
{
    if (g_window != nullptr)
        PostMessageA(g_window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

bool standard_descriptors_open(bool *output_was_closed)
{
    *output_was_closed = false;
    return true;
}

int run_viewer(view how)
{
    g_view = how;
    // Each message's bytes exactly, its line ended by a line feed alone.
    _setmode(_fileno(stdout), _O_BINARY);
    HANDLE name = CreateMutexA(nullptr, FALSE, kNameMutex);
    if (name == nullptr) {
        complain("cannot create the mutex '%s' (error %lu)", kNameMutex, GetLastError());
        return 1;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS || FindWindowA(kTraceClass, kTraceTitle) != nullptr) {
        complain("another trace viewer is already running: a window \"%s\" of class \"%s\" exists", kTraceTitle,
                 kTraceClass);
        CloseHandle(name);
        return 1;
    }

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kTraceClass;
    if (RegisterClassA(&window_class) == 0) {
        complain("cannot register the window class \"%s\" (error %lu)", kTraceClass, GetLastError());
        CloseHandle(name);
        return 1;
    }
    // Never shown: it exists to be found by its class and title.
    g_window = CreateWindowExA(0, kTraceClass, kTraceTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (g_window == nullptr) {
        complain("cannot create the window \"%s\" (error %lu)", kTraceTitle, GetLastError());
        CloseHandle(name);
        return 1;
    }
    SetConsoleCtrlHandler(on_console_event, TRUE);

    MSG message;
    int status = 0;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            status = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            complain("the message loop failed (error %lu)", GetLastError());
            status = 1;
            break;
        }
        DispatchMessageA(&message);
    }
    g_window = nullptr;
    CloseHandle(name);
    return status;
}

} // namespace valdrin_trace

#endif
