/*
 * Asks every malloc zone to give free memory back to the system and returns the bytes released.
 */
#include "system/AllocatorRelief.h"

#include <malloc/malloc.h>

std::size_t AllocatorRelief::giveBack()
{
    return malloc_zone_pressure_relief(nullptr, 0);
}
