#pragma once

#include <sys/types.h>

// A child process's end as a descriptor to poll: it turns readable once the
// process has ended. Linux answers with a process descriptor (pidfd_open,
// platform/endwatch); macOS with a kernel queue watching for the process's
// exit (system/macos).
namespace ProcessEndWatch {

// The descriptor for the child `pid`, closed on exec, for the caller to
// close; -1 when the system gives none.
int open(pid_t pid);

} // namespace ProcessEndWatch
