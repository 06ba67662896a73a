#pragma once

#include <fstream>
#include <iterator>
#include <limits.h>
#include <sstream>
#include <string>
#include <unistd.h>

// What /proc tells of a process, for the client's identity of a process
// (ProcessIdentity.cpp) and the helper's look before it ends one
// (ProcessEnd.cpp), which must read the same marks.
namespace procstat {

// The field starttime of /proc/PID/stat (the 22nd: clock ticks after boot);
// 0 when it cannot be read. The command name before it is in parentheses and
// may hold blanks and parentheses itself: the fields are counted from the
// last closing one.
inline unsigned long long startTicks(const std::string &process)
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

// What the process runs since its last exec: absolute, links resolved.
inline std::string executable(const std::string &process)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + process + "/exe").c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace procstat
