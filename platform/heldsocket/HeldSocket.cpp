/*
 * Holds a socket file by an O_PATH descriptor opened relative to a folder, and records its status
 * and a /proc path through that descriptor.
 */
#include "helper/HeldSocket.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool stelvane::holdSocket(int folder, const std::string &name, const std::string &, HeldSocket &held)
{
    // No O_CLOEXEC: the engine opens the socket again through this descriptor.
    const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (::fstat(fd, &held.status) != 0) {
        // errno is saved across close, so the caller sees fstat's error.
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    held.fd = fd;
    held.enginePath = "/proc/self/fd/" + std::to_string(fd);
    return true;
}
