#include "helper/ProcessPath.h"

#include <unistd.h>
#include <vector>

namespace {

// What the helper's own link is read into, as the other processes' are on
// macOS (PROC_PIDPATHINFO_MAXSIZE).
constexpr std::size_t OWN_LINK_ROOM = 4096;

// The kernel's own record of the running image: already absolute and free of
// symbolic links, which is what the macOS calls return. Empty unless it is
// shorter than `room` - 1 bytes: readlink cuts a longer one short unseen.
std::string executableLink(const std::string &link, std::size_t room)
{
    if (room < 2)
        return std::string();
    std::vector<char> buffer(room - 1);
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
    const std::string path = executableLink("/proc/self/exe", OWN_LINK_ROOM);
    return path.size() + 1 > room ? std::string() : path;
}
