#pragma once

#include <cstdint>
#include <vector>

// The system's notices that the network outside the client may have changed:
// its network links, their IPv4 addresses and its IPv4 routes. They come as a
// descriptor that turns readable while a notice is pending, for the client's
// event loop to watch. Each notice names what it concerns, so that the client
// reads the network only for a notice that may touch its way to a server.
//
// Off macOS the platform layer answers from a netlink route socket (the link,
// IPv4 address and IPv4 route groups) whose filter keeps the kernel from even
// queueing a route notice that watch() rules out; its receive buffer holds
// bursts of thousands. On macOS a routing socket's messages answer.
namespace NetworkNotices {

// A link's state or attributes changed, or the link went.
struct Link
{
    unsigned index = 0;
    // Up and carrying (running); false for a link that went.
    bool running = false;
};

// A unicast route of the main table added, changed or removed.
struct Route
{
    // IPv4, host byte order.
    std::uint32_t destination = 0;
    int prefixLength = 0;
};

// What read() found pending, in the order the system told it.
struct Pending
{
    std::vector<Link> links;
    // The interfaces whose IPv4 addresses changed.
    std::vector<unsigned> addresses;
    std::vector<Route> routes;
    // The system dropped notices it could not queue: anything may have
    // changed meanwhile, a link's drop as well.
    bool overrun = false;
    // The source failed and reports nothing more: close it.
    bool broken = false;
};

// A non-blocking descriptor that turns readable while a notice is pending;
// -1, with errno set, when the system gives none. Until watch() narrows
// them, every route notice comes.
int open();
// From now on, the route notices that may concern the way to one of `hosts`
// (IPv4, host byte order) alone: those of a default route and those of a
// route whose destination holds one of the hosts; without hosts, those of a
// default route. Link and address notices all come. False, with errno set,
// when the system cannot narrow them: then every notice still comes.
bool watch(int descriptor, const std::vector<std::uint32_t> &hosts);
// Takes every pending notice off the descriptor.
Pending read(int descriptor);
void close(int descriptor);

} // namespace NetworkNotices
