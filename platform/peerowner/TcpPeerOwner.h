#pragma once

#include "TcpSocketTable.h"

// Who owns the other end of a TCP connection within this host: the socket
// whose own end is `peer` and whose other end is `accepted`, the address and
// port a listener of the caller's took the connection at. On this machine
// sock_diag finds that one socket by its four values (an inet_diag_req_v2
// without NLM_F_DUMP), which any user may ask; on macOS the
// net.inet.tcp.pcblist_n record with those two ends gives it, in its
// xsocket_n's so_uid.
// A socket closed since still tells its owner, as long as it is one: the
// kernel keeps a closed connection's end as a time-wait record, which names
// no owner (its uid reads as root's), and a lookup that found no connection
// may have found a listener at the peer's port.
namespace orvalplatform {

constexpr long long UNKNOWN_OWNER = -1;

// The owner's user id; UNKNOWN_OWNER when no such socket is found (the
// connection is gone, or only its time-wait record is left) or the kernel
// cannot be asked.
long long tcpPeerOwner(const TcpEndpoint &peer, const TcpEndpoint &accepted);

} // namespace orvalplatform
