#pragma once

#include <string>

// What tells a running process from every other process that had or will
// have its id: the executable it runs and when it started. Linux answers from
// /proc/PID/exe and the start in /proc/PID/stat (platform/processidentity),
// macOS from proc_pidpath and proc_pidinfo (system/macos).
namespace ProcessIdentity {

struct Identity
{
    // Absolute, links resolved; what the process runs since its last exec.
    std::string executable;
    // A mark the system keeps for the process's whole life, exec included,
    // that a later process given the same id does not share.
    unsigned long long started = 0;
};

// The identity of process `pid`; false when no process has that id or the
// system cannot tell both parts.
bool of(long long pid, Identity &identity);
// Its start alone, which the system tells of any user's process (a set-uid
// one's executable it tells only its owner); false when it cannot.
bool startOf(long long pid, unsigned long long &started);

} // namespace ProcessIdentity
