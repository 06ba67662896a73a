#include "backend/FireWallWarningHandler.h"

#include "core/ConnectionLife.h"
#include "openvpn/AbstractManagementSocket.h"

FireWallWarningHandler::FireWallWarningHandler(ConnectionLife &life, const AbstractManagementSocket &socket)
    : m_life(life)
    , m_socket(socket)
{
}

void FireWallWarningHandler::onConnectionAccepted()
{
    m_connectionAccepted = true;
}

void FireWallWarningHandler::onOpenVpnTerminated()
{
    if (m_connectionAccepted)
        return;
    // Without the lost link's own sentence, the cause says that the engine
    // ended first and that its own words are in the log.
    m_life.causeKnown(
        ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_UNHEARD), QString(), m_socket.lostEngineLink()));
}
