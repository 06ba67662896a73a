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
    if (failure.cause() != QLatin1String(ConnectionFailure::SESSION_LOST))
        return;
    if (m_life.mayLogInAgain() && m_socket.logInAgain()) {
        m_life.reconnectionAsked(ConnectionPhase::Reason::ServerRestarted);
        return;
    }
    // The engine ends, its session gone: the end names that, whatever the
    // engine says after it.
    m_life.endBegins(failure);
}
