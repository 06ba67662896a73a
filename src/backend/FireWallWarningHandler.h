#pragma once

#include "core/NullHandler.h"

#include <QSharedPointer>

class AbstractManagementSocket;
class ConnectionParameters;
class VpnFrontend;

// Tells the user when the engine ended without ever reaching its channel,
// and that the log holds the engine's own words. When the engine did reach
// it, and the client itself turned the connection away, the user is told
// that instead.
class FireWallWarningHandler : public NullHandler
{
public:
    FireWallWarningHandler(VpnFrontend &frontend, const AbstractManagementSocket &socket,
                           QSharedPointer<ConnectionParameters> connectionParameters);

    void onConnectionAccepted() override;
    void onOpenVpnTerminated() override;

private:
    void displayFirewallWarning();

    VpnFrontend &m_frontend;
    const AbstractManagementSocket &m_socket;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    bool m_connectionAccepted = false;
};
