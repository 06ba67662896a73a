/*
 * Holds a socket on macOS by its status, read with fstatat without following a link, and by its
 * path as given; no descriptor is kept, so fd is -1.
 */
#include "helper/HeldSocket.h"

#include <fcntl.h>

bool stelvane::holdSocket(int folder, const std::string &name, const std::string &path, HeldSocket &held)
{
    if (::fstatat(folder, name.c_str(), &held.status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    held.fd = -1;
    held.enginePath = path;
    return true;
}
