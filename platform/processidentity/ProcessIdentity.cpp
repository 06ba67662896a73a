#include "system/ProcessIdentity.h"

#include <fstream>
#include <iterator>
#include <limits.h>
#include <sstream>
#include <unistd.h>

namespace {

// The field starttime of /proc/PID/stat (the 22nd: clock ticks after boot);
// 0 when it cannot be read. The command name before it is in parentheses and
// may hold blanks and parentheses itself: the fields are counted from the
// last closing one.
unsigned long long startTicks(const std::string &process)
{
    std::ifstream file("/proc/" + process + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    // Fields 3 (the state) to 21 come before it.
    for (int skipped = 0; skipped < 19; ++skipped)
        fields >> field;
    unsigned long long ticks = 0;
    fields >> ticks;
    return fields ? ticks : 0;
}

std::string executable(const std::string &process)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + process + "/exe").c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

bool ProcessIdentity::of(long long pid, Identity &identity)
{
    if (pid <= 0)
        return false;
    const std::string process = std::to_string(pid);
    // The start read on both sides of the link: an id taken over between
    // the two reads would pair one process's executable with another's start.
    const unsigned long long started = startTicks(process);
    const std::string path = executable(process);
    if (started == 0 || path.empty() || startTicks(process) != started)
        return false;
    identity.executable = path;
    identity.started = started;
    return true;
}
