#pragma once
#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

class ConnectionLife;

// Tells the connection's life what the engine does: connected, connecting
// again, the cause of its end (its EXITING state's, its last error) and its
// end. First in the handler list, so that every other handler hears an event
// with the life already moved on: an end is decided before anyone asks
// whether it is held.
class ConnectionLifeHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    explicit ConnectionLifeHandler(ConnectionLife &life);

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onFatal(const QString &message) override;

protected:
    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected &state) override;
    void on(const OpenVpnStateReconnecting &state) override;
    void on(const OpenVpnStateExiting &state) override;

private:
    ConnectionLife &m_life;
};
