/*
 * Builds one NETLINK_ROUTE request in a fixed-size message and appends attributes to it. It then
 * sends the request on a fresh socket and reads replies until NLMSG_DONE or NLMSG_ERROR, passing
 * other messages to a callback. attributes splits a reply's attribute list into a map by type.
 */
#include "NetlinkRequest.h"

#include <cerrno>
#include <cstring>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace standins {

namespace {

// Every request carries this sequence number, and replies with another one are skipped.
const unsigned SEQUENCE = 1;

} // namespace

NetlinkRequest::NetlinkRequest(unsigned short type, unsigned short flags, const void *header, size_t headerSize)
{
    m_message.header.nlmsg_len = static_cast<unsigned>(NLMSG_LENGTH(headerSize));
    m_message.header.nlmsg_type = type;
    m_message.header.nlmsg_flags = static_cast<unsigned short>(NLM_F_REQUEST | flags);
    m_message.header.nlmsg_seq = SEQUENCE;
    // The fixed header is copied only when it fits in the body.
    if (headerSize <= sizeof m_message.body)
        std::memcpy(m_message.body, header, headerSize);
}

bool NetlinkRequest::add(unsigned short type, const void *data, size_t size)
{
    const size_t at = NLMSG_ALIGN(m_message.header.nlmsg_len);
    // An attribute that would pass the message's end is refused, and the message stays as it was.
    if (at + RTA_SPACE(size) > sizeof m_message)
        return false;
    rtattr *attribute = reinterpret_cast<rtattr *>(reinterpret_cast<char *>(&m_message) + at);
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    if (size > 0)
        std::memcpy(RTA_DATA(attribute), data, size);
    m_message.header.nlmsg_len = static_cast<unsigned>(at + RTA_SPACE(size));
    return true;
}

int NetlinkRequest::send() const
{
    // Returns what dump does, ignoring any data messages.
    return dump([](const nlmsghdr &) {});
}

int NetlinkRequest::dump(const std::function<void(const nlmsghdr &)> &each) const
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return errno;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &m_message, m_message.header.nlmsg_len, 0, reinterpret_cast<const sockaddr *>(&kernel),
                 sizeof kernel)
        < 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    // Large enough for the kernel's biggest dump part, so nothing is cut.
    std::vector<char> buffer(65536);
    // A value of -1 means still reading. Reaching NLMSG_DONE or NLMSG_ERROR sets it, which ends
    // both loops.
    int result = -1;
    while (result < 0) {
        const ssize_t received = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0) {
            // A closed socket, which returns 0, becomes EIO.
            result = received < 0 ? errno : EIO;
            break;
        }
        int left = static_cast<int>(received);
        // NLMSG_OK compares the messages' unsigned lengths with `left`: only
        // once it is known not to be negative (NLMSG_NEXT may take it below 0).
        for (const nlmsghdr *message = reinterpret_cast<const nlmsghdr *>(buffer.data());
             result < 0 && left >= 0 && NLMSG_OK(message, unsigned(left)); message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_seq != SEQUENCE)
                continue;
            if (message->nlmsg_type == NLMSG_DONE) {
                result = 0;
            } else if (message->nlmsg_type == NLMSG_ERROR) {
                // The kernel's error is negative, so an error of -2 yields 2, and an
                // acknowledgement carrying 0 yields success. An error message too short for
                // nlmsgerr gives EIO.
                result = message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))
                             ? EIO
                             : -static_cast<const nlmsgerr *>(NLMSG_DATA(message))->error;
            } else {
                each(*message);
            }
        }
    }
    ::close(fd);
    return result;
}

std::map<unsigned short, std::string> NetlinkRequest::attributes(const nlmsghdr &message, size_t headerSize)
{
    std::map<unsigned short, std::string> found;
    // A message shorter than its fixed header gives an empty map.
    if (message.nlmsg_len < NLMSG_LENGTH(headerSize))
        return found;
    const char *start = static_cast<const char *>(NLMSG_DATA(&message)) + NLMSG_ALIGN(headerSize);
    // left counts only this message's bytes after its aligned header, so attributes are read
    // within it.
    int left = static_cast<int>(message.nlmsg_len - NLMSG_LENGTH(NLMSG_ALIGN(headerSize)));
    for (const rtattr *attribute = reinterpret_cast<const rtattr *>(start); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
        // NLA_TYPE_MASK clears the nested and byte-order flag bits from the type. A type seen
        // twice keeps its last payload.
        found[attribute->rta_type & NLA_TYPE_MASK] =
            std::string(static_cast<const char *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute));
    }
    return found;
}

} // namespace standins
