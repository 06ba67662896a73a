#include "system/ProcessIdentity.h"

#include "ProcStat.h"

bool ProcessIdentity::of(long long pid, Identity &identity)
{
    if (pid <= 0)
        return false;
    const std::string process = std::to_string(pid);
    // The start read on both sides of the link: an id taken over between
    // the two reads would pair one process's executable with another's start.
    const unsigned long long started = procstat::startTicks(process);
    const std::string path = procstat::executable(process);
    if (started == 0 || path.empty() || procstat::startTicks(process) != started)
        return false;
    identity.executable = path;
    identity.started = started;
    return true;
}

bool ProcessIdentity::startOf(long long pid, unsigned long long &started)
{
    started = pid > 0 ? procstat::startTicks(std::to_string(pid)) : 0;
    return started != 0;
}
