#include "helper/RootExec.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

bool stelvane::RootExec::becomeWholeRoot()
{
    return setgroups(0, nullptr) == 0 && setresgid(0, 0, 0) == 0 && setresuid(0, 0, 0) == 0;
}

void stelvane::RootExec::execOpenFile(int fd, char *const argv[], char *const envp[])
{
    // A script's interpreter opens it again through /proc/self/fd, so the
    // descriptor must survive the exec; a binary needs it no longer.
    char magic[2] = {};
    if (pread(fd, magic, sizeof magic, 0) != sizeof magic || magic[0] != '#' || magic[1] != '!')
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    fexecve(fd, argv, envp);
}
