#pragma once

#include <string>
#include <vector>

// The system's notices that the network outside the client may have changed:
// its routes, its network links and their addresses, and its wake from sleep.
// They come as a descriptor that turns readable while a notice is pending, for
// the client's event loop to watch. A notice says only that something may
// have changed; the client reads the state itself and compares.
//
// Off macOS the platform layer answers from a netlink route socket (the link,
// IPv4 address and IPv4 route groups); the system there reports no wake. On
// macOS a routing socket's messages answer, and the system's power notice
// tells the wake.
namespace NetworkNotices {

// What read() found pending.
struct Pending
{
    // Routes, links or addresses changed, or notices were lost.
    bool network = false;
    // The interfaces whose link went down or that lost an IPv4 address:
    // the kernel dropped the routes over them, even if all is back since.
    std::vector<std::string> dropped;
    // The system woke from sleep.
    bool wake = false;
    // The source failed and reports nothing more: close it.
    bool broken = false;
};

// A non-blocking descriptor that turns readable while a notice is pending;
// -1, with errno set, when the system gives none.
int open();
// Takes every pending notice off the descriptor.
Pending read(int descriptor);
void close(int descriptor);

} // namespace NetworkNotices
