// SPDX-License-Identifier: MIT
// Where the trace viewer listens on systems without window messages: a Unix
// datagram socket that stands for the viewer's window,
//   $XDG_RUNTIME_DIR/valdrin-trace/TMainFrame-TRACE Window.sock
// named after the window's class and title. The runtime directory is the
// user's own; the sender trusts the socket only when the runtime directory and
// valdrin-trace/ are directories owned by this user that no one else may enter,
// reached through no symbolic link, and the socket is a socket owned by this
// user.
#pragma once

#ifndef _WIN32

#  include <sys/un.h>

#  include <cstddef>

namespace valdrin {

// Longest path a socket address holds, terminating zero included.
inline constexpr size_t kTracePathSize = sizeof(sockaddr_un{}.sun_path);

struct trace_location {
    char runtime_dir[kTracePathSize]; // $XDG_RUNTIME_DIR
    char dir[kTracePathSize];         // runtime_dir/valdrin-trace
    char socket[kTracePathSize];      // dir/TMainFrame-TRACE Window.sock
    char lock[kTracePathSize];        // dir/TMainFrame-TRACE Window.lock, held by the viewer
};

// Fills where from $XDG_RUNTIME_DIR, written without repeated slashes, "."
// components and a trailing slash. Returns nullptr, or what is wrong: the
// variable is unset or empty, not an absolute path, or too long for a socket
// address. Touches no file.
const char *locate_trace(trace_location &where);

// nullptr when path is a directory owned by this user with no permission for
// group or others, and is its own real path: no component of it is a
// symbolic link or "..". Otherwise what is wrong; when that is a failed system
// call ("cannot be checked"), *cause (if not null) receives its errno, else 0.
const char *private_dir_problem(const char *path, int *cause = nullptr);

// Whether path is a socket (not a link to one) owned by this user.
bool own_socket(const char *path);

// The address of the socket at path, which locate_trace has sized to fit.
sockaddr_un trace_address(const char *path);

} // namespace valdrin

#endif
