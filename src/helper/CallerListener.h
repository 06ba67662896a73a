#pragma once
#include "helper/DialDestination.h"
#include "helper/ListenerTable.h"

#include <string>
#include <vector>

namespace stelvane {

// An engine dials, as root, the TCP destinations of its configuration and
// arguments: its remotes, its proxy, its server. So a caller may only aim an
// engine at listeners of its own, never at another user's service. The
// listeners come from the kernel's socket tables (ListenerTable.h), what each
// reaches from ListenerReach.h.
class CallerListener
{
public:
    // Throws IllegalArgumentException, naming the first refused destination
    // and why, unless every listener that a TCP connection to one of
    // `destinations` could reach on this host belongs to the calling user
    // (the real uid). `listeners`: the table, as read once for all of an
    // engine's checks (readTcpListeners).
    static void requireDestinations(const std::vector<DialDestination> &destinations,
                                    const std::vector<Listener> &listeners);

    // The pure step: why a connection to `destination` is refused to
    // `caller` among `listeners`, empty when it is not.
    static std::string destinationRefusal(const DialDestination &destination, const std::vector<Listener> &listeners,
                                          long long caller);
};

} // namespace stelvane
