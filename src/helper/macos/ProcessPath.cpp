/*
 * Gets another process's executable path through proc_pidpath and this process's own through
 * _NSGetExecutablePath, each into a buffer of `room` bytes. Zero room or any failure yields an
 * empty string.
 */
#include "helper/ProcessPath.h"

#include <cstdint>
#include <libproc.h>
#include <mach-o/dyld.h>
#include <vector>

std::string stelvane::ProcessPath::ofProcess(pid_t pid, std::size_t room)
{
    std::vector<char> buffer(room);
    if (room == 0 || proc_pidpath(pid, buffer.data(), static_cast<std::uint32_t>(room)) <= 0)
        return std::string();
    return buffer.data();
}

std::string stelvane::ProcessPath::ofSelf(std::size_t room)
{
    std::vector<char> buffer(room);
    std::uint32_t size = static_cast<std::uint32_t>(room);
    if (room == 0 || _NSGetExecutablePath(buffer.data(), &size) != 0)
        return std::string();
    return buffer.data();
}
