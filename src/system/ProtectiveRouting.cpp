/*
 * Each address family is added or removed through its own virtual hook, only when its flag is set,
 * IPv4 first.
 */
#include "system/ProtectiveRouting.h"

void ProtectiveRouting::addProtectiveRoutes(bool ipv4, bool ipv6)
{
    if (ipv4)
        addProtectiveSimpleSplittedDefaultRoute();
    if (ipv6)
        addProtectiveSimpleSplittedIPV6DefaultRoute();
}

void ProtectiveRouting::removeProtectiveRoutes(bool ipv4, bool ipv6)
{
    if (ipv4)
        removeProtectiveSimpleSplittedDefaultRoute();
    if (ipv6)
        removeProtectiveSimpleSplittedIPV6DefaultRoute();
}
