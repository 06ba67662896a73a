// Stands in for an engine in helper tests: started through an exec, as the
// helper becomes the engine, it connects to the local socket at the path it
// is given (as an engine is given /proc/self/fd/N), writes "engine PID"
// there and ends: 0 once written, 1 when it could not connect.
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SOCKET\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return 2;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    const std::string line = "engine " + std::to_string(getpid()) + "\n";
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    close(fd);
    return written ? 0 : 1;
}
