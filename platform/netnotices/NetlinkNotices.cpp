// Linux stand-in for the macOS network notices: a netlink route socket joined
// to the link, IPv4 address and IPv4 route groups. Linux reports no wake from
// sleep; the client tells one from a gap in its own clock.
#include "system/NetworkNotices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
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

// NLMSG_OK, its unsigned message length compared with `left` once that is
// known not to be negative (the kernel's macro compares it with the int).
bool holdsMessage(const nlmsghdr *message, int left)
{
    return left >= int(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr)
           && message->nlmsg_len <= unsigned(left);
}

// The name a link message carries.
std::string linkName(const nlmsghdr *message)
{
    const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(message));
    int left = int(IFLA_PAYLOAD(message));
    for (const rtattr *attribute = IFLA_RTA(info); RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == IFLA_IFNAME && RTA_PAYLOAD(attribute) > 0)
            return std::string(static_cast<const char *>(RTA_DATA(attribute)),
                               strnlen(static_cast<const char *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute)));
    }
    return std::string();
}

// The interface a message says went down or lost an IPv4 address; empty for any other.
std::string droppedInterface(const nlmsghdr *message)
{
    if (message->nlmsg_type == RTM_DELLINK)
        return linkName(message);
    if (message->nlmsg_type == RTM_NEWLINK
        && !(static_cast<const ifinfomsg *>(NLMSG_DATA(message))->ifi_flags & IFF_RUNNING))
        return linkName(message);
    if (message->nlmsg_type == RTM_DELADDR) {
        const auto *address = static_cast<const ifaddrmsg *>(NLMSG_DATA(message));
        char name[IF_NAMESIZE] = {};
        if (address->ifa_family == AF_INET && if_indextoname(address->ifa_index, name))
            return name;
    }
    return std::string();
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
        for (const nlmsghdr *message = reinterpret_cast<const nlmsghdr *>(buffer); holdsMessage(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (!isNetworkMessage(message->nlmsg_type))
                continue;
            pending.network = true;
            const std::string dropped = droppedInterface(message);
            if (!dropped.empty()
                && std::find(pending.dropped.begin(), pending.dropped.end(), dropped) == pending.dropped.end())
                pending.dropped.push_back(dropped);
        }
    }
}

void NetworkNotices::close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}
