/*
 * Finds the owner of the local socket whose ends are peer and accepted. It does this with a
 * sock_diag lookup of exactly those four values, and returns the uid only when one live,
 * non-listening socket with those very ends answers.
 */
#include "TcpPeerOwner.h"

#include "SockDiag.h"

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace orvalplatform {

namespace {

void copyAddress(const Address &address, __be32 *kernel)
{
    if (isIPv4(address))
        std::memcpy(kernel, address.data() + 12, 4);
    else
        std::memcpy(kernel, address.data(), 16);
}

} // namespace

long long tcpPeerOwner(const TcpEndpoint &peer, const TcpEndpoint &accepted)
{
    // A connection between an IPv4 and an IPv4-mapped end is in the IPv4
    // tables whichever family its sockets are.
    const bool ipv4 = isIPv4(peer.address) && isIPv4(accepted.address);
    inet_diag_req_v2 request {};
    request.sdiag_family = ipv4 ? AF_INET : AF_INET6;
    request.sdiag_protocol = IPPROTO_TCP;
    // Every state is asked for. Setting the cookie fields to INET_DIAG_NOCOOKIE leaves the match
    // to the addresses and ports.
    request.idiag_states = ~0U;
    request.id.idiag_sport = htons(peer.port);
    request.id.idiag_dport = htons(accepted.port);
    copyAddress(peer.address, request.id.idiag_src);
    copyAddress(accepted.address, request.id.idiag_dst);
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    std::vector<TcpSocketEntry> found;
    SockDiag diag;
    if (!diag.ask(request, 0, found) || found.size() != 1)
        return UNKNOWN_OWNER;
    const TcpSocketEntry &socket = found.front();
    // The answer is checked again, because a time-wait record or a listener found in its place
    // names no owner.
    if (socket.timeWait || socket.state == TCP_LISTEN_STATE || !(socket.local == peer) || !(socket.remote == accepted))
        return UNKNOWN_OWNER;
    return socket.uid;
}

} // namespace orvalplatform
