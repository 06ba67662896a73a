#pragma once

#include "core/NullHandler.h"

class AbstractManagementSocket;
class ConnectionLife;

// Names the end of an engine that never reached its channel: it ended first,
// and the log holds its own words; when the engine did reach it and the
// client itself turned the connection away, that is named instead. The
// channels are local sockets, which no firewall stands between.
class FireWallWarningHandler : public NullHandler
{
public:
    FireWallWarningHandler(ConnectionLife &life, const AbstractManagementSocket &socket);

    void onConnectionAccepted() override;
    void onOpenVpnTerminated() override;

private:
    ConnectionLife &m_life;
    const AbstractManagementSocket &m_socket;
    bool m_connectionAccepted = false;
};
