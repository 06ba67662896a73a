#pragma once

#include "TcpSocketTable.h"

#include <cstddef>
#include <vector>

// The listening TCP sockets of the calling process's network namespace, as
// the kernel's sock_diag tells them (NETLINK_SOCK_DIAG: an inet_diag_req_v2
// dump of the TCP_LISTEN sockets of AF_INET and of AF_INET6), with each
// one's owner and inode and, for an IPv6 one, whether it takes IPv6 alone
// (the INET_DIAG_SKV6ONLY attribute), which /proc/net/tcp6 does not show.
// Where sock_diag cannot be asked, the /proc tables stand in, and every IPv6
// any-address listener there then counts as taking IPv4 as well.
namespace orvalplatform {

std::vector<TcpSocketEntry> readTcpListeners();

enum class DiagAnswer { More, Done, Failed };

// The pure step: appends to `entries` the listeners of one answer of a dump
// (the `size` bytes of its netlink messages, 4-byte aligned, as received).
// Done at the dump's end, More when it goes on in the next answer, Failed
// for an error or a message of another kind.
DiagAnswer parseListenerDiagAnswer(const void *answer, std::size_t size, std::vector<TcpSocketEntry> &entries);

} // namespace orvalplatform
