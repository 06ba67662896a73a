/*
 * Trims glibc's free heap memory and measures the effect as the drop in resident bytes read from
 * /proc/self/statm.
 */
#include "malloczone/MallocZoneRelief.h"

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace orvalplatform {
namespace {

// The resident set of the calling process in bytes; 0 when unreadable.
std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t sizePages = 0;
    std::size_t residentPages = 0;
    // The first two fields of statm are the total and resident sizes in pages.
    if (!(statm >> sizePages >> residentPages))
        return 0;
    return residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

std::size_t malloc_zone_pressure_relief(void *zone, std::size_t goal)
{
    if (zone != nullptr || goal != 0)
        return 0;
    const std::size_t before = residentBytes();
    malloc_trim(0);
    const std::size_t after = residentBytes();
    // If residency grew meanwhile, 0 is returned instead of an unsigned wrap.
    return before > after ? before - after : 0;
}

} // namespace orvalplatform
