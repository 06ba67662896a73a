#pragma once

#include "helper/ListenerTable.h"

#include <vector>

namespace stelvane {

// Who owns the listeners that a TCP connection within this host could reach.
// One to an IPv4 address D at port P reaches the listeners at P bound to D
// or to 0.0.0.0, on IPv4 sockets or, as ::ffff:D and ::ffff:0.0.0.0, on IPv6
// ones, and those bound to :: that take IPv4 as well (no IPV6_V6ONLY). One
// to an IPv6 address reaches the listeners bound to it or to ::, whether they
// take IPv4 too or not. A listener that the system cannot tell to be
// IPv6-only counts as taking IPv4: counting one too many only refuses.
class ListenerReach
{
public:
    // The pure steps: the owners of such listeners among `listeners`, one per
    // listener, for a connection to `destination` at `port`...
    static std::vector<long long> owners(const std::vector<Listener> &listeners, const Address &destination,
                                         unsigned short port);
    // ...and for one to whichever loopback address (127.0.0.0/8, ::1) at `port`.
    static std::vector<long long> anyLoopbackOwners(const std::vector<Listener> &listeners, unsigned short port);

    // The IPv4 address a.b.c.d as an address of a listener.
    static Address ipv4Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
    // Whether `address` is an IPv4 one.
    static bool isIPv4(const Address &address);
};

} // namespace stelvane
