/*
 * Identifies a running process by its executable path and start time, both read through libproc.
 * The start time tells a process apart from a later one that reuses the same pid.
 */
#include "system/ProcessIdentity.h"

#include <libproc.h>
#include <sys/proc_info.h>

namespace {

// Microseconds after the epoch; 0 when the system cannot tell.
unsigned long long startMicroseconds(pid_t pid)
{
    proc_bsdinfo info {};
    // proc_pidinfo returns the bytes it filled, and any other count is taken as failure.
    if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != int(sizeof info))
        return 0;
    // Seconds are scaled and microseconds added: 2 seconds and 5 microseconds give 2000005.
    return static_cast<unsigned long long>(info.pbi_start_tvsec) * 1000000ULL + info.pbi_start_tvusec;
}

} // namespace

bool ProcessIdentity::of(long long pid, Identity &identity)
{
    if (pid <= 0)
        return false;
    const pid_t process = static_cast<pid_t>(pid);
    const unsigned long long started = startMicroseconds(process);
    char buffer[PROC_PIDPATHINFO_MAXSIZE];
    const int length = ::proc_pidpath(process, buffer, sizeof buffer);
    // The start time is read again after the path. If it changed, the pid was reused between the
    // reads and the path could belong to another process.
    if (started == 0 || length <= 0 || startMicroseconds(process) != started)
        return false;
    identity.executable.assign(buffer, static_cast<std::size_t>(length));
    identity.started = started;
    return true;
}

bool ProcessIdentity::startOf(long long pid, unsigned long long &started)
{
    started = pid > 0 ? startMicroseconds(static_cast<pid_t>(pid)) : 0;
    return started != 0;
}
