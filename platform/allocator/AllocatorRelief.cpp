/*
 * Asks glibc's malloc_trim to return free heap memory to the system, and reports how far the
 * resident set shrank.
 */
#include "system/AllocatorRelief.h"

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace {

// The resident set of the calling process in bytes; 0 when unreadable.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0;
    std::size_t residentPages = 0;
    // statm lists total size, then resident size, both in pages.
    if (!(statm >> sizePages >> residentPages))
        return 0;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

std::size_t AllocatorRelief::giveBack()
{
    const std::size_t before = residentBytes();
    malloc_trim(0);
    const std::size_t after = residentBytes();
    // Unsigned subtraction would wrap if memory grew, so no shrinkage gives 0.
    return before > after ? before - after : 0;
}
