#pragma once

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// Asks a tunnel's peer for an answer through the tunnel, however idle the
// session was: a datagram to a port no peer serves (the discard port), which
// the peer's system refuses with a message back through the tunnel. The
// engine counts both as its other traffic; the client reads nothing here.
class TunnelPeerProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 PORT = 9;

    explicit TunnelPeerProbe(QObject *parent = nullptr);

    // Nothing for an address that is not one.
    void send(const QHostAddress &peer);

private:
    QUdpSocket m_socket;
};
