/*
 * Turns the TCP socket list from listeningTcpSockets into the helper's stelvane::Listener records.
 * Only sockets in the listening state are kept, and each one's local address, port, owner uid and
 * v6Only mark are carried over.
 */
#include "HelperListeners.h"

#include "TcpListenerDiag.h"

#include "helper/ListenerTable.h"

namespace orvalplatform {

std::vector<stelvane::Listener> helperListeners(const std::vector<TcpSocketEntry> &entries)
{
    std::vector<stelvane::Listener> listeners;
    for (const TcpSocketEntry &entry : entries) {
        if (entry.state != TCP_LISTEN_STATE)
            continue;
        stelvane::Listener listener;
        listener.address = entry.local.address;
        listener.port = entry.local.port;
        listener.uid = entry.uid;
        listener.v6Only = entry.v6Only;
        listeners.push_back(listener);
    }
    return listeners;
}

} // namespace orvalplatform

std::vector<stelvane::Listener> stelvane::readTcpListeners()
{
    return orvalplatform::helperListeners(orvalplatform::listeningTcpSockets());
}
