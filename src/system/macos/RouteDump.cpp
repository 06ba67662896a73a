/*
 * Passes the call straight to the system's sysctl and returns its result, 0 or -1 with errno set.
 */
#include "system/RouteDump.h"

#include <sys/sysctl.h>

int RouteDump::sysctl(int *name, unsigned nameLength, void *oldValue, std::size_t *oldLength, void *newValue,
                      std::size_t newLength)
{
    return ::sysctl(name, nameLength, oldValue, oldLength, newValue, newLength);
}
