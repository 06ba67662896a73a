#pragma once
// The two command channels the helper stand-in (fake_helper.cpp) connected as
// the engine, handed to the channel test over a local socket (SCM_RIGHTS):
// the test plays the engine on them, their peer the stand-in's process.
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace HandedChannels {

// One byte with the descriptors `fds` beside it, from a buffer of `control`.
struct Message
{
    char byte = 'x';
    iovec data {&byte, 1};
    char control[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr header {};

    Message()
    {
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
};

inline bool send(int socket, int first, int second)
{
    Message message;
    cmsghdr *header = CMSG_FIRSTHDR(&message.header);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int fds[2] = {first, second};
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    return sendmsg(socket, &message.header, 0) == 1;
}

inline bool receive(int socket, int &first, int &second)
{
    Message message;
    if (recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC) != 1)
        return false;
    const cmsghdr *header = CMSG_FIRSTHDR(&message.header);
    if (!header || header->cmsg_type != SCM_RIGHTS || header->cmsg_len != CMSG_LEN(2 * sizeof(int)))
        return false;
    int fds[2];
    std::memcpy(fds, CMSG_DATA(header), sizeof fds);
    first = fds[0];
    second = fds[1];
    return true;
}

} // namespace HandedChannels
