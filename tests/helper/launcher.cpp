// Stands in for the client in helper tests: copied into a test bundle as its
// main executable, it starts the program named by its first argument with the
// remaining ones (standard input inherited) and ends with that program's status.
// With STELVANE_TEST_LISTEN set to comma-separated paths it first listens at
// a local socket at each, as the client listens before it has an engine
// started, and removes them at its end.
#include "LocalListener.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> pathsOf(const char *list)
{
    std::vector<std::string> paths;
    std::string rest = list ? list : "";
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        paths.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    }
    return paths;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const std::vector<std::string> sockets = pathsOf(std::getenv("STELVANE_TEST_LISTEN"));
    for (const std::string &path : sockets) {
        if (listenAtLocalSocket(path) < 0) {
            std::perror(path.c_str());
            return 2;
        }
    }
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        char *environment[] = {nullptr};
        execve(argv[1], argv + 1, environment);
        std::perror("execve");
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    for (const std::string &path : sockets)
        unlink(path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
