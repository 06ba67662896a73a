#pragma once

#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

class AbstractManagementSocket;
class ConnectionLife;
class OsAbstraction;
class OuterNetworkChange;
class OuterNetworkWatcher;
class RemoteLock;

// Keeps a connection going when the network outside the tunnel changes under
// it: a link that drops and comes back, a move to another network, a wake
// from sleep. The kernel drops the servers' host routes with the link they
// went over, and the engine's packets then enter its own tunnel until its
// time-out ends the session. So once the connection was up, each change of
// the way to the servers the watcher reports has the host routes pinned
// again through the current gateway and the engine asked to connect again at
// once; a host route lost while the way stayed (a renewal, a route deleted)
// is pinned again alone, and the session goes on.
// While there is no way to the servers, the engine is asked once (its state
// becomes RECONNECTING) and then waits for the network instead of trying:
// its question for the server (OpenVPN's remote query) is held until the
// network is back, and then answered. Held no longer than HOLD_LIMIT_MS: a
// network this client cannot see (IPv6 alone) must not stop the engine for
// good, and one try every so often costs nothing.
class NetworkFollowHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    static constexpr int HOLD_LIMIT_MS = 30000;

    NetworkFollowHandler(OsAbstraction &os, AbstractManagementSocket &socket,
                         QSharedPointer<OuterNetworkWatcher> watcher, ConnectionLife &life);
    ~NetworkFollowHandler() override;

    // A shorter limit for tests; the default is the product's.
    void setHoldLimit(int milliseconds) { m_holdLimit.setInterval(milliseconds); }

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onRemote(Remote &remote) override;

    // What the watcher reports.
    void networkChanged(const OuterNetworkChange &change);

protected:
    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected &state) override;

private:
    void stopFollowing();
    void answerHeldRemote();
    // Asks the engine to connect again at once, the connection's life told why.
    void reconnect();

    OsAbstraction &m_os;
    AbstractManagementSocket &m_socket;
    QSharedPointer<OuterNetworkWatcher> m_watcher;
    ConnectionLife &m_life;
    // From the first CONNECTED until the engine ended.
    bool m_following = false;
    bool m_waitingForNetwork = false;
    QPointer<RemoteLock> m_heldRemote;
    QTimer m_holdLimit;
};
