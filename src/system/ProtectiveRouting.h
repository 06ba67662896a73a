#pragma once

// The protective routes that keep traffic for the internet off the physical
// network: the IPv4 black holes 0.0.0.0/1 and 128.0.0.0/1, the IPv6
// unreachable ::/1 and 8000::/1. Its callers go through RecordedProtectiveRoutes,
// which records them.
class ProtectiveRouting
{
public:
    virtual ~ProtectiveRouting() = default;

    virtual void addProtectiveSimpleSplittedDefaultRoute() = 0;
    virtual void removeProtectiveSimpleSplittedDefaultRoute() = 0;
    virtual void addProtectiveSimpleSplittedIPV6DefaultRoute() = 0;
    virtual void removeProtectiveSimpleSplittedIPV6DefaultRoute() = 0;
    // The IPv4 black holes and the IPv6 unreachable routes, each set when
    // asked for; the two sets are independent of each other.
    virtual void addProtectiveRoutes(bool ipv4, bool ipv6);
    virtual void removeProtectiveRoutes(bool ipv4, bool ipv6);
};
