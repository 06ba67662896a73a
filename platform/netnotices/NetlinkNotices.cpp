// Linux stand-in for the macOS network notices: a netlink route socket joined
// to the link, IPv4 address and IPv4 route groups. A socket filter keeps the
// kernel from queueing the route notices the client does not watch, so that
// another program's routes neither wake the client nor fill its buffer.
#include "system/NetworkNotices.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <linux/filter.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Asked for; the kernel gives an unprivileged process at most net.core.rmem_max.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

constexpr std::uint32_t Accept = 0xffffffff;
constexpr std::uint32_t Drop = 0;
// Where a route message's fields and attributes lie from its start.
constexpr std::uint32_t RouteField = NLMSG_HDRLEN;
constexpr std::uint32_t RouteAttributes = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg));
// Scratch memory cells of the filter.
constexpr std::uint32_t ShiftCell = 0;
constexpr std::uint32_t DestinationCell = 1;

sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return sock_filter {code, 0, 0, k};
}

sock_filter jump(std::uint16_t code, std::uint32_t k, std::uint8_t ifTrue, std::uint8_t ifFalse)
{
    return sock_filter {code, ifTrue, ifFalse, k};
}

// Every notice but a route's passes. A route's passes when it is a unicast
// route of the main table to the default or to a network that holds one of
// `hosts`: its destination and each host, shifted right by the bits its
// prefix leaves open, are alike. The kernel reads the message's header words
// as big-endian numbers, its single bytes and addresses as they are.
std::vector<sock_filter> routeFilter(const std::vector<std::uint32_t> &hosts)
{
    std::vector<sock_filter> program {
        statement(BPF_LD | BPF_H | BPF_ABS, offsetof(nlmsghdr, nlmsg_type)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_NEWROUTE), 2, 0),
        jump(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_DELROUTE), 1, 0),
        statement(BPF_RET | BPF_K, Accept),
        statement(BPF_LD | BPF_B | BPF_ABS, RouteField + offsetof(rtmsg, rtm_table)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, RT_TABLE_MAIN, 1, 0),
        statement(BPF_RET | BPF_K, Drop),
        statement(BPF_LD | BPF_B | BPF_ABS, RouteField + offsetof(rtmsg, rtm_type)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, RTN_UNICAST, 1, 0),
        statement(BPF_RET | BPF_K, Drop),
        statement(BPF_LD | BPF_B | BPF_ABS, RouteField + offsetof(rtmsg, rtm_dst_len)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        statement(BPF_RET | BPF_K, Accept),
        jump(BPF_JMP | BPF_JGT | BPF_K, 32, 0, 1),
        statement(BPF_RET | BPF_K, Drop),
        // The bits the prefix leaves open: 32 less its length.
        statement(BPF_MISC | BPF_TAX, 0),
        statement(BPF_LD | BPF_IMM, 32),
        statement(BPF_ALU | BPF_SUB | BPF_X, 0),
        statement(BPF_ST, ShiftCell),
        // The destination attribute, found by the kernel's own walk.
        statement(BPF_LDX | BPF_IMM, RTA_DST),
        statement(BPF_LD | BPF_IMM, RouteAttributes),
        statement(BPF_LD | BPF_W | BPF_ABS, SKF_AD_OFF + SKF_AD_NLATTR),
        jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        statement(BPF_RET | BPF_K, Drop),
        statement(BPF_MISC | BPF_TAX, 0),
        statement(BPF_LD | BPF_W | BPF_IND, NLA_HDRLEN),
        statement(BPF_LDX | BPF_MEM, ShiftCell),
        statement(BPF_ALU | BPF_RSH | BPF_X, 0),
        statement(BPF_ST, DestinationCell),
    };
    for (const std::uint32_t host : hosts) {
        program.push_back(statement(BPF_LDX | BPF_MEM, ShiftCell));
        program.push_back(statement(BPF_LD | BPF_IMM, host));
        program.push_back(statement(BPF_ALU | BPF_RSH | BPF_X, 0));
        program.push_back(statement(BPF_LDX | BPF_MEM, DestinationCell));
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_X, 0, 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, Accept));
    }
    program.push_back(statement(BPF_RET | BPF_K, Drop));
    return program;
}

// NLMSG_OK, its unsigned message length compared with `left` once that is
// known not to be negative (the kernel's macro compares it with the int).
bool holdsMessage(const nlmsghdr *message, int left)
{
    return left >= int(sizeof(nlmsghdr)) && message->nlmsg_len >= sizeof(nlmsghdr)
           && message->nlmsg_len <= unsigned(left);
}

// The message holds its fixed part of `size` bytes.
bool holdsBody(const nlmsghdr *message, std::size_t size)
{
    return message->nlmsg_len >= NLMSG_LENGTH(size);
}

void takeLink(const nlmsghdr *message, NetworkNotices::Pending &pending)
{
    if (!holdsBody(message, sizeof(ifinfomsg)))
        return;
    const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(message));
    const bool running =
        message->nlmsg_type == RTM_NEWLINK && (info->ifi_flags & IFF_UP) && (info->ifi_flags & IFF_RUNNING);
    pending.links.push_back({unsigned(info->ifi_index), running});
}

void takeAddress(const nlmsghdr *message, NetworkNotices::Pending &pending)
{
    if (!holdsBody(message, sizeof(ifaddrmsg)))
        return;
    const auto *address = static_cast<const ifaddrmsg *>(NLMSG_DATA(message));
    if (address->ifa_family == AF_INET)
        pending.addresses.push_back(address->ifa_index);
}

void takeRoute(const nlmsghdr *message, NetworkNotices::Pending &pending)
{
    if (!holdsBody(message, sizeof(rtmsg)))
        return;
    const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(message));
    if (route->rtm_family != AF_INET || route->rtm_type != RTN_UNICAST || route->rtm_dst_len > 32)
        return;
    std::uint32_t table = route->rtm_table;
    std::uint32_t destination = 0;
    int left = int(RTM_PAYLOAD(message));
    for (const rtattr *attribute = RTM_RTA(route); RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == RTA_TABLE && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t))
            table = *static_cast<const std::uint32_t *>(RTA_DATA(attribute));
        else if (attribute->rta_type == RTA_DST && RTA_PAYLOAD(attribute) >= sizeof(in_addr))
            destination = ntohl(static_cast<const in_addr *>(RTA_DATA(attribute))->s_addr);
    }
    if (table == RT_TABLE_MAIN)
        pending.routes.push_back({destination, route->rtm_dst_len});
}

void take(const nlmsghdr *message, NetworkNotices::Pending &pending)
{
    switch (message->nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK: return takeLink(message, pending);
    case RTM_NEWADDR:
    case RTM_DELADDR: return takeAddress(message, pending);
    case RTM_NEWROUTE:
    case RTM_DELROUTE: return takeRoute(message, pending);
    default: return;
    }
}

} // namespace

int NetworkNotices::open()
{
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (descriptor < 0)
        return -1;
    // A smaller buffer than asked for still serves: an overrun is read as one.
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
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

bool NetworkNotices::watch(int descriptor, const std::vector<std::uint32_t> &hosts)
{
    std::vector<sock_filter> program = routeFilter(hosts);
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return ::setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

NetworkNotices::Pending NetworkNotices::read(int descriptor)
{
    Pending pending;
    alignas(nlmsghdr) char buffer[65536];
    for (;;) {
        const ssize_t length = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                pending.overrun = true;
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
             message = NLMSG_NEXT(message, left))
            take(message, pending);
    }
}

void NetworkNotices::close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}
