#pragma once
#include "core/NullHandler.h"

class AbstractManagementSocket;
class ConnectionLife;

// When the server no longer knows the session of a connection that worked
// (OpenConnect's failed reconnection after a sleep long enough for the
// server to forget it, or the server's restart), logs in again once with the
// credentials the user gave, as a new connect to the same site would: the
// user hears of the end only if that fails too. A session lost that is not
// logged into again ends the connection.
class SessionRenewalHandler : public NullHandler
{
public:
    SessionRenewalHandler(ConnectionLife &life, AbstractManagementSocket &socket);

    void onFailure(const ConnectionFailure &failure) override;

private:
    ConnectionLife &m_life;
    AbstractManagementSocket &m_socket;
};
