/*
 * Talks to the kernel's sock_diag netlink family. SockDiag opens one datagram netlink socket for
 * its whole lifetime. dump sends a dump request, and receive then reads the answers in 64 KiB
 * datagrams. Each datagram goes to parseDiagAnswer, which turns every inet_diag_msg into a
 * TcpSocketEntry until NLMSG_DONE. Entries are only ever appended, so several dumps on one object
 * gather into one vector.
 */
#include "SockDiag.h"

#include <cerrno>
#include <cstring>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvalplatform {

namespace {

// Kernel addresses come as 16 bytes, and an AF_INET one uses only the first four. Those four land
// in the last four bytes of the address ipv4Address builds, so both families share one 16-byte
// form.
void copyAddress(unsigned char family, const __be32 *kernel, Address &address)
{
    if (family == AF_INET) {
        address = ipv4Address(0, 0, 0, 0);
        std::memcpy(address.data() + 12, kernel, 4);
    } else {
        std::memcpy(address.data(), kernel, 16);
    }
}

// One socket of an answer, its attributes after it.
TcpSocketEntry entryOf(const nlmsghdr &message)
{
    const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(&message));
    TcpSocketEntry entry;
    entry.state = diag->idiag_state;
    entry.uid = diag->idiag_uid;
    entry.inode = diag->idiag_inode;
    entry.local.port = ntohs(diag->id.idiag_sport);
    entry.remote.port = ntohs(diag->id.idiag_dport);
    copyAddress(diag->idiag_family, diag->id.idiag_src, entry.local.address);
    copyAddress(diag->idiag_family, diag->id.idiag_dst, entry.remote.address);
    // Attributes follow the aligned inet_diag_msg. left is what remains of this message after it,
    // so RTA_OK stops at the message's own end rather than the datagram's.
    int left = static_cast<int>(message.nlmsg_len - NLMSG_SPACE(sizeof *diag));
    for (const auto *attribute =
             reinterpret_cast<const rtattr *>(reinterpret_cast<const char *>(diag) + NLMSG_ALIGN(sizeof *diag));
         RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        if (attribute->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(attribute) >= 1)
            entry.v6Only = *static_cast<const unsigned char *>(RTA_DATA(attribute)) != 0;
    }
    return entry;
}

} // namespace

DiagAnswer parseDiagAnswer(const void *answer, std::size_t size, std::vector<TcpSocketEntry> &entries)
{
    auto left = static_cast<unsigned int>(size);
    for (const auto *message = static_cast<const nlmsghdr *>(answer); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
        if (message->nlmsg_type == NLMSG_DONE)
            return DiagAnswer::Done;
        // An NLMSG_ERROR reply also ends here as Failed, since its type is not
        // SOCK_DIAG_BY_FAMILY. So does a message too short to hold an inet_diag_msg.
        if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
            return DiagAnswer::Failed;
        entries.push_back(entryOf(*message));
        // The answer may end inside the last message's padding, where the
        // step to the next one would pass its end.
        if (NLMSG_ALIGN(message->nlmsg_len) > left)
            break;
    }
    // The datagram held sockets but no NLMSG_DONE, so receive reads the next one.
    return DiagAnswer::More;
}

SockDiag::SockDiag()
    : m_fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
}

SockDiag::~SockDiag()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SockDiag::dump(const inet_diag_req_v2 &request, std::vector<TcpSocketEntry> &entries)
{
    // Without a socket from the constructor, nothing can be asked.
    if (m_fd < 0)
        return false;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request = request;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (sendto(m_fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel)
        != static_cast<ssize_t>(sizeof message))
        return false;
    return receive(entries);
}

bool SockDiag::receive(std::vector<TcpSocketEntry> &entries)
{
    // MSG_TRUNC: the length of the whole datagram, to tell one that did not fit.
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t size = recv(m_fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (size < 0 && errno == EINTR)
            continue;
        // A size above the buffer means the datagram was cut, and zero means the socket closed.
        if (size <= 0 || static_cast<size_t>(size) > buffer.size())
            return false;
        const DiagAnswer answer = parseDiagAnswer(buffer.data(), static_cast<size_t>(size), entries);
        if (answer != DiagAnswer::More)
            return answer == DiagAnswer::Done;
    }
}

} // namespace orvalplatform
