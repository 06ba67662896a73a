#pragma once

#include <array>
#include <vector>

// The helper's question to the system about TCP listeners: which TCP sockets
// listen in the caller's network namespace, and whose they are. Off macOS
// the platform layer answers it from sock_diag, with the /proc tables where
// sock_diag cannot be asked; on macOS the net.inet.tcp.pcblist_n records in
// TCPS_LISTEN answer it, an IPv6 one taking IPv6 alone when its xinpcb_n has
// IN6P_IPV6_V6ONLY in inp_flags.
namespace stelvane {

// An IPv6 address; an IPv4 one as ::ffff:a.b.c.d.
using Address = std::array<unsigned char, 16>;

struct Listener
{
    Address address {};
    unsigned short port = 0;
    long long uid = -1;
    // An IPv6 socket known to take IPv6 alone (IPV6_V6ONLY). Where the
    // system cannot tell it, false: the listener counts as taking IPv4 too.
    bool v6Only = false;
};

// The listening TCP sockets of this network namespace.
std::vector<Listener> readTcpListeners();

} // namespace stelvane
