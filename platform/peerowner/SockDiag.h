#pragma once

#include "TcpSocketTable.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>

#include <cstddef>
#include <vector>

// The kernel's sock_diag interface (NETLINK_SOCK_DIAG) for TCP sockets: the
// request and reply reader behind the listener dump.
namespace orvalplatform {

enum class DiagAnswer { More, Done, Failed };

// The pure step of reading an answer: appends to `entries` the sockets of one
// answer (the `size` bytes of its netlink messages, 4-byte aligned, as
// received). Done at a dump's end, More when it goes on in the next answer,
// Failed for an error or a message of another kind.
DiagAnswer parseDiagAnswer(const void *answer, std::size_t size, std::vector<TcpSocketEntry> &entries);

class SockDiag
{
public:
    SockDiag();
    ~SockDiag();
    SockDiag(const SockDiag &) = delete;
    SockDiag &operator=(const SockDiag &) = delete;

    // Sends `request` (of its sdiag_family) as a dump, and reads the sockets
    // of the answer into `entries`, up to its NLMSG_DONE. False when it could
    // not be asked, or the answer was an error or came cut.
    bool dump(const inet_diag_req_v2 &request, std::vector<TcpSocketEntry> &entries);

private:
    bool receive(std::vector<TcpSocketEntry> &entries);

    const int m_fd;
};

} // namespace orvalplatform
