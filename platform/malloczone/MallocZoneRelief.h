#pragma once

#include <cstddef>

// Linux stand-in for macOS's malloc_zone_pressure_relief: hands the pages the
// allocator holds free back to the system (glibc's malloc_trim, over every
// arena, inside the heaps as well as at their tops). zone must be null (every
// zone) and goal 0 (as much as can go), the only form the client uses; any
// other releases nothing. Returns the bytes by which the process's resident
// set shrank meanwhile.
namespace orvalplatform {

std::size_t malloc_zone_pressure_relief(void *zone, std::size_t goal);

} // namespace orvalplatform
