/*
 * Sends a one-byte zero datagram to the peer's fixed port; a null address sends nothing.
 */
#include "openvpn/TunnelPeerProbe.h"

#include "openvpn/EngineLogging.h"

#include <QDebug>

TunnelPeerProbe::TunnelPeerProbe(QObject *parent)
    : QObject(parent)
{
}

void TunnelPeerProbe::send(const QHostAddress &peer)
{
    if (peer.isNull())
        return;
    // A failed write is only logged and nothing retries it.
    if (m_socket.writeDatagram(QByteArray(1, '\0'), peer, PORT) < 0)
        qCDebug(lcEngine).noquote() << "No datagram to the tunnel's peer" << peer.toString() << m_socket.errorString();
}
