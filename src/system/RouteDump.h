#pragma once

#include <cstddef>

// The kernel's routing table, read through the routing-table sysctl(3): for
// the name CTL_NET, PF_ROUTE, 0, AF_INET, NET_RT_DUMP, 0 a dump of routing
// messages in the macOS layout of BsdRouteLayout.h. macOS answers with its
// own sysctl (system/macos); off macOS the platform layer builds that dump
// from the network namespace's IPv4 routing table (platform/routedump), and
// refuses any other name.
namespace RouteDump {

// sysctl(3)'s call: with `oldValue` null, the length the dump needs in
// `*oldLength`; else the dump copied into `oldValue`, which holds
// `*oldLength` bytes, and the bytes written in `*oldLength`. 0 on success,
// -1 with errno set on failure.
int sysctl(int *name, unsigned nameLength, void *oldValue, std::size_t *oldLength, void *newValue,
           std::size_t newLength);

} // namespace RouteDump
