/*
 * Finds the uids that own the TCP listeners a connection inside this host could reach, either for
 * one destination address and port or for any loopback address at a port. Addresses are 16-byte
 * IPv6 forms, with IPv4 mapped as ::ffff:a.b.c.d. Both queries share ownersOf, which filters by
 * port and a reach predicate and keeps one uid per matching listener, duplicates included.
 */
#include "helper/ListenerReach.h"

#include <algorithm>

namespace stelvane {

namespace {

const Address IPV4_ANY = ListenerReach::ipv4Address(0, 0, 0, 0);
const Address IPV6_ANY {};

bool isLoopback(const Address &address)
{
    Address ipv6Loopback {};
    ipv6Loopback[15] = 1;
    // For IPv4 only byte 12 is tested, so every address 127.x.y.z counts as loopback.
    return ListenerReach::isIPv4(address) ? address[12] == 127 : address == ipv6Loopback;
}

bool reaches(const Address &destination, const Listener &listener)
{
    const Address &bound = listener.address;
    if (bound == destination)
        return true;
    if (ListenerReach::isIPv4(destination))
        return bound == IPV4_ANY || (bound == IPV6_ANY && !listener.v6Only);
    // An IPv6 destination is reached by :: whatever v6Only says, never by 0.0.0.0.
    return bound == IPV6_ANY;
}

bool reachesAnyLoopback(const Listener &listener)
{
    const Address &bound = listener.address;
    // A wildcard bind on either family counts, since it takes loopback connections too.
    return isLoopback(bound) || bound == IPV4_ANY || bound == IPV6_ANY;
}

template<typename Reached>
std::vector<long long> ownersOf(const std::vector<Listener> &listeners, unsigned short port, Reached reached)
{
    std::vector<long long> owners;
    for (const Listener &listener : listeners) {
        // A uid of -1 from an unreadable owner is pushed like any other.
        if (listener.port == port && reached(listener))
            owners.push_back(listener.uid);
    }
    return owners;
}

} // namespace

std::vector<long long> ListenerReach::owners(const std::vector<Listener> &listeners, const Address &destination,
                                             unsigned short port)
{
    return ownersOf(listeners, port,
                    [&destination](const Listener &listener) { return reaches(destination, listener); });
}

std::vector<long long> ListenerReach::anyLoopbackOwners(const std::vector<Listener> &listeners, unsigned short port)
{
    return ownersOf(listeners, port, reachesAnyLoopback);
}

Address ListenerReach::ipv4Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, d};
}

bool ListenerReach::isIPv4(const Address &address)
{
    const Address any = ipv4Address(0, 0, 0, 0);
    // Only the first 12 bytes are compared with the ::ffff: prefix, so the last four may hold any
    // IPv4 address.
    return std::equal(address.begin(), address.begin() + 12, any.begin());
}

} // namespace stelvane
