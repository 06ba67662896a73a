/*
 * Lists listening TCP sockets by a sock_diag dump for IPv4 and then IPv6 through one SockDiag. If
 * either dump fails, it falls back to readTcpSocketTables.
 */
#include "TcpListenerDiag.h"

#include "SockDiag.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace orvalplatform {

namespace {

bool readByDiag(std::vector<TcpSocketEntry> &entries)
{
    SockDiag diag;
    for (const unsigned char family : {AF_INET, AF_INET6}) {
        inet_diag_req_v2 request {};
        request.sdiag_family = family;
        request.sdiag_protocol = IPPROTO_TCP;
        request.idiag_states = 1U << TCP_LISTEN_STATE;
        if (!diag.dump(request, entries))
            return false;
    }
    return true;
}

} // namespace

std::vector<TcpSocketEntry> listeningTcpSockets()
{
    std::vector<TcpSocketEntry> entries;
    // A failed IPv6 dump leaves IPv4 entries behind, and they are dropped along with this vector.
    if (readByDiag(entries))
        return entries;
    return readTcpSocketTables();
}

} // namespace orvalplatform
