#include "helper/ProcessPath.h"

#include <unistd.h>
#include <vector>

namespace {

// The kernel's own record of the running image: already absolute and free of
// symbolic links, which is what the macOS calls return. Empty unless it fits
// in `room` bytes with its terminating NUL: readlink cuts a longer one short
// unseen, so one that fills the whole room may have been cut.
std::string executableLink(const std::string &link, std::size_t room)
{
    std::vector<char> buffer(room);
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

} // namespace

std::string stelvane::ProcessPath::ofProcess(pid_t pid, std::size_t room)
{
    if (pid <= 0)
        return std::string();
    return executableLink("/proc/" + std::to_string(pid) + "/exe", room);
}

std::string stelvane::ProcessPath::ofSelf(std::size_t room)
{
    return executableLink("/proc/self/exe", room);
}
