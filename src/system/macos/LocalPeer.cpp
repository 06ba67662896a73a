/*
 * Gives the process id of a local socket's peer, read with LOCAL_PEERPID, or UNKNOWN when the call
 * fails or yields no positive id.
 */
#include "system/LocalPeer.h"

#include <sys/socket.h>
#include <sys/un.h>

long long LocalPeer::processOf(long long descriptor)
{
    pid_t pid = 0;
    socklen_t size = sizeof pid;
    if (::getsockopt(static_cast<int>(descriptor), SOL_LOCAL, LOCAL_PEERPID, &pid, &size) != 0 || size != sizeof pid
        || pid <= 0)
        return UNKNOWN;
    return pid;
}
