#include "helper/ProcessEnd.h"

// clang-format off
#error "ProcessEnd on macOS: endIf() must read the executable of process pid (proc_pidpath), its start as the client's ProcessIdentity records it (proc_pidinfo PROC_PIDTBSDINFO: pbi_start_tvsec and pbi_start_tvusec), and its environment as it was started (sysctl KERN_PROCARGS2), ask accept, and only then send SIGKILL, reading the start again right before the kill so that a process that took the id over meanwhile is never the one ended (macOS has no pidfd); NoSuchProcess when no process has the id, Failed with errno set when the system cannot tell or end it."
// clang-format on
