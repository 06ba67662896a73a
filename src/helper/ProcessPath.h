#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace stelvane {

// Where the executable of a running process lies, the helper's own too, as
// the system tells it: what the helper's path checks compare. macOS answers
// with proc_pidpath and _NSGetExecutablePath (helper/macos); off macOS the
// platform layer reads the kernel's own record of the running image,
// /proc/PID/exe, absolute and free of links (platform/processpath).
namespace ProcessPath {

// The path of the executable of process `pid`; empty when the system cannot
// tell it or it does not fit in `room` bytes with its terminating NUL.
std::string ofProcess(pid_t pid, std::size_t room);
// The path of this process's own executable, the same way.
std::string ofSelf(std::size_t room);

} // namespace ProcessPath

} // namespace stelvane
