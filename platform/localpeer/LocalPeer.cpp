/*
 * Finds the process at the other end of a Unix socket from its SO_PEERCRED credentials, or returns
 * UNKNOWN.
 */
#include "system/LocalPeer.h"

#include <sys/socket.h>

long long LocalPeer::processOf(long long descriptor)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials || credentials.pid <= 0)
        return UNKNOWN;
    return credentials.pid;
}
