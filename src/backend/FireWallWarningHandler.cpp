#include "backend/FireWallWarningHandler.h"

#include "core/ErrorMessage.h"
#include "core/VpnFrontend.h"
#include "openvpn/AbstractManagementSocket.h"

FireWallWarningHandler::FireWallWarningHandler(VpnFrontend &frontend, const AbstractManagementSocket &socket,
                                               QSharedPointer<ConnectionParameters> connectionParameters)
    : m_frontend(frontend)
    , m_socket(socket)
    , m_connectionParameters(connectionParameters)
{
}

void FireWallWarningHandler::onConnectionAccepted()
{
    m_connectionAccepted = true;
}

void FireWallWarningHandler::onOpenVpnTerminated()
{
    if (!m_connectionAccepted)
        displayFirewallWarning();
}

void FireWallWarningHandler::displayFirewallWarning()
{
    const QString lost = m_socket.lostEngineLink();
    const QString text = lost.isEmpty() ? QStringLiteral("Could not connect to the VPN management socket.\nPlease "
                                                         "check your firewall settings!")
                                        : lost;
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(m_connectionParameters, text, QString()));
}
