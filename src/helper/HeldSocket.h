#pragma once
#include <string>
#include <sys/stat.h>

namespace stelvane {

// A local socket that an engine, started with the helper's process, is to
// connect to, held from the moment it was checked: where the system allows
// it, the engine reaches that very socket, whatever the caller has renamed
// or replaced since on the path to it. Linux holds it by an O_PATH
// descriptor, kept open across the exec, that the engine opens again as
// /proc/self/fd/N (platform/heldsocket); macOS cannot open a socket file, so
// there the engine connects by the checked path (helper/macos).
struct HeldSocket
{
    // Open across the exec, and closed by the holder otherwise; -1 when the
    // system holds none.
    int fd = -1;
    // What the engine is given to connect to.
    std::string enginePath;
    // The held file itself (a link not followed).
    struct stat status
    {};
};

// Holds the file `name` in the folder open at `folder`, which `path` names;
// false, with errno set, when it cannot be had.
bool holdSocket(int folder, const std::string &name, const std::string &path, HeldSocket &held);

} // namespace stelvane
