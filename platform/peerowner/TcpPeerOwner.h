#pragma once

#include "TcpSocketTable.h"

// Who owns the other end of a TCP connection within this host: the socket
// whose own end is `peer` and whose other end is `accepted`, the address and
// port a listener of the caller's took the connection at. On this machine
// sock_diag finds that one socket by its four values (an inet_diag_req_v2
// without NLM_F_DUMP), which any user may ask; on macOS the
// net.inet.tcp.pcblist_n record with those two ends gives it, in its
// xsocket_n's so_uid.
// Only an established socket tells its owner: the kernel names none for one
// that has gone to TIME_WAIT, and a lookup that found no connection may have
// found a listener at the peer's port.
namespace orvalplatform {

constexpr long long UNKNOWN_OWNER = -1;

// The owner's user id; UNKNOWN_OWNER when no such established socket is
// found (the connection is already gone) or the kernel cannot be asked.
long long tcpPeerOwner(const TcpEndpoint &peer, const TcpEndpoint &accepted);

} // namespace orvalplatform
