// Stands in for the client's listeners in helper tests, run as the user the
// test calls the helper for, so that the listeners belong to that user:
// listens on COUNT free ports of 127.0.0.1 and at a local socket at each
// PATH, prints "ports P1 P2 ...", then accepts every connection, holds it
// open without a word and prints "accepted P" (the port or the path) for
// it. Ends when its standard input does.
#include "LocalListener.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    const int count = argc >= 2 ? std::atoi(argv[1]) : -1;
    if (count < 0 || count > 8) {
        std::fprintf(stderr, "usage: %s COUNT [PATH...]\n", argv[0]);
        return 2;
    }
    std::vector<pollfd> watched {{STDIN_FILENO, POLLIN, 0}};
    std::vector<std::string> names {""};
    std::printf("ports");
    for (int i = 0; i < count; ++i) {
        int port = 0;
        const int fd = listenOnLoopback(port);
        if (fd < 0) {
            std::perror("listen");
            return 1;
        }
        watched.push_back({fd, POLLIN, 0});
        names.push_back(std::to_string(port));
        std::printf(" %d", port);
    }
    for (int i = 2; i < argc; ++i) {
        const int fd = listenAtLocalSocket(argv[i]);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        watched.push_back({fd, POLLIN, 0});
        names.push_back(argv[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
    std::vector<int> held;
    for (;;) {
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[0].revents) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
        for (size_t i = 1; i < watched.size(); ++i) {
            if (!(watched[i].revents & POLLIN))
                continue;
            const int connection = accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                held.push_back(connection);
                std::printf("accepted %s\n", names[i].c_str());
                std::fflush(stdout);
            }
        }
    }
}
