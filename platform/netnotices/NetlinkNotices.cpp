// Linux stand-in for the macOS network notices: a netlink route socket joined
// to the link, IPv4 address and IPv4 route groups. Linux reports no wake from
// sleep; the client tells one from a gap in its own clock.
#include "system/NetworkNotices.h"

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool isNetworkMessage(unsigned type)
{
    switch (type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
    case RTM_NEWADDR:
    case RTM_DELADDR:
    case RTM_NEWROUTE:
    case RTM_DELROUTE: return true;
    default: return false;
    }
}

} // namespace

int NetworkNotices::open()
{
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (descriptor < 0)
        return -1;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

NetworkNotices::Pending NetworkNotices::read(int descriptor)
{
    Pending pending;
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
        const ssize_t length = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                // The kernel dropped notices it could not queue: something changed.
                pending.network = true;
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                pending.broken = true;
            return pending;
        }
        if (length == 0) {
            pending.broken = true;
            return pending;
        }
        int left = int(length);
        for (const nlmsghdr *message = reinterpret_cast<const nlmsghdr *>(buffer); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (isNetworkMessage(message->nlmsg_type))
                pending.network = true;
        }
    }
}

void NetworkNotices::close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}
