#pragma once
// A listening local socket at a path, for the helper tests' stand-ins of the
// client (launcher.cpp, listener.cpp), as the client listens for its engine.
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Listens at `path`, replacing what was there; the descriptor, or -1.
inline int listenAtLocalSocket(const std::string &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    path.copy(address.sun_path, path.size());
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0
        && (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}
