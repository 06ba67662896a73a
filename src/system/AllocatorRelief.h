#pragma once

#include <cstddef>

// Hands the pages that the allocator holds free back to the system: in every
// zone or arena, inside the heaps as well as at their tops. macOS answers
// with malloc_zone_pressure_relief over every zone (system/macos); off macOS
// the platform layer with glibc's malloc_trim (platform/allocator).
namespace AllocatorRelief {

// As much as can go. Returns the bytes given back, as far as the system
// tells them (off macOS: by which the process's resident set shrank
// meanwhile; 0 when it cannot be read).
std::size_t giveBack();

} // namespace AllocatorRelief
