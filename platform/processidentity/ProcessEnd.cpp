#include "helper/ProcessEnd.h"

#include "ProcStat.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The environment the process was started with: /proc/PID/environ, its
// entries each ended by a NUL.
std::vector<std::string> startEnvironment(const std::string &process)
{
    std::ifstream file("/proc/" + process + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        if (!entry.empty())
            entries.push_back(entry);
    }
    return entries;
}

// A descriptor that stands for the process itself, not its id.
int holdProcess(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int signalHeld(int held, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, held, signal, nullptr, 0));
}

class Held
{
public:
    explicit Held(pid_t pid)
        : m_fd(holdProcess(pid))
    {
    }
    ~Held()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

stelvane::ProcessEnd::Outcome stelvane::ProcessEnd::endIf(pid_t pid, const std::function<bool(const Seen &)> &accept)
{
    if (pid <= 0)
        return Outcome::NoSuchProcess;
    const Held held(pid);
    if (held.fd() < 0)
        return errno == ESRCH ? Outcome::NoSuchProcess : Outcome::Failed;
    const std::string process = std::to_string(pid);
    Seen seen;
    seen.started = procstat::startTicks(process);
    seen.executable = procstat::executable(process);
    seen.environment = startEnvironment(process);
    // An id passes to another process only once the one held is gone and
    // reaped: held still, what /proc told was of it.
    if (signalHeld(held.fd(), 0) != 0)
        return errno == ESRCH ? Outcome::NoSuchProcess : Outcome::Failed;
    if (seen.started == 0 || seen.executable.empty() || !accept(seen))
        return Outcome::Refused;
    if (signalHeld(held.fd(), SIGKILL) != 0)
        return errno == ESRCH ? Outcome::NoSuchProcess : Outcome::Failed;
    return Outcome::Ended;
}
