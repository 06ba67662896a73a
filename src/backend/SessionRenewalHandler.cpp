#include "backend/SessionRenewalHandler.h"

#include "core/ConnectionLife.h"
#include "openvpn/AbstractManagementSocket.h"

SessionRenewalHandler::SessionRenewalHandler(ConnectionLife &life, AbstractManagementSocket &socket)
    : m_life(life)
    , m_socket(socket)
{
}

void SessionRenewalHandler::onFailure(const ConnectionFailure &failure)
{
    if (failure.cause() != QLatin1String(ConnectionFailure::SESSION_LOST) || !m_life.mayLogInAgain())
        return;
    if (m_socket.logInAgain())
        m_life.reconnectionAsked(ConnectionPhase::Reason::ServerRestarted);
}
