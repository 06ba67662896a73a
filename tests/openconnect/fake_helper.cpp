// Stands in for the privileged helper in the driver's channel tests: records
// its process id, the caller-authentication lines, the engine's secret and
// its arguments (last, so that a test that sees them finds the rest); then,
// as the engine the helper becomes would, connects to the two command
// sockets it is given and hands both connections to the test over the socket
// "hand" in ORVAL_FAKE_ENGINE_DIR. The test plays the engine on them, their
// peer being this process. Lives until the test writes an exit code to
// "exit" there.
#include "HandedChannels.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string readLine()
{
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line += static_cast<char>(c);
    return line;
}

void store(const std::string &path, const std::string &content)
{
    std::ofstream(path + ".tmp", std::ios::binary) << content;
    std::rename((path + ".tmp").c_str(), path.c_str());
}

int connectTo(const std::string &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool hand(const std::string &path, int first, int second)
{
    const int fd = connectTo(path);
    const bool sent = fd >= 0 && HandedChannels::send(fd, first, second);
    if (fd >= 0)
        close(fd);
    return sent;
}

} // namespace

int main(int argc, char **argv)
{
    const char *directory = std::getenv("ORVAL_FAKE_ENGINE_DIR");
    if (!directory || argc < 7)
        return 2;
    const std::string dir = directory;
    store(dir + "/pid", std::to_string(getpid()) + "\n");
    const std::string timestamp = readLine();
    const std::string digest = readLine();
    store(dir + "/authentication", timestamp + "\n" + digest + "\n");
    store(dir + "/secret", readLine());
    std::string arguments;
    for (int i = 1; i < argc; ++i)
        arguments += std::string(argv[i]) + "\n";
    store(dir + "/arguments", arguments);
    const int command = connectTo(argv[5]);
    const int commandWrite = connectTo(argv[6]);
    if (command < 0 || commandWrite < 0 || !hand(dir + "/hand", command, commandWrite))
        return 3;
    close(command);
    close(commandWrite);
    while (access((dir + "/exit").c_str(), F_OK) != 0)
        usleep(50000);
    std::ifstream exitFile(dir + "/exit");
    int code = 0;
    exitFile >> code;
    return code;
}
