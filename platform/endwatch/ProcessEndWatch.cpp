/*
 * Opens a pidfd for the process, which polls readable once it ends; -1 on failure.
 */
#include "system/ProcessEndWatch.h"

#include <sys/syscall.h>
#include <unistd.h>

int ProcessEndWatch::open(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}
