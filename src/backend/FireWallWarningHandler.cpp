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
    // The engine's channels are local sockets, which no firewall stands between:
    // an engine that never reached them ended first (the helper refused to
    // start it, or it stopped at its start), and its own words are in the log.
    const QString text = lost.isEmpty() ? QStringLiteral("The VPN engine ended before it reached the client.\nThe "
                                                         "debugging log says why.")
                                        : lost;
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(m_connectionParameters, text, QString()));
}
