#pragma once

#include "backend/PinStorm.h"
#include "backend/RestartPacing.h"
#include "backend/SessionDoubt.h"
#include "core/NullHandler.h"
#include "core/SteadyClock.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>

#include <functional>

class AbstractManagementSocket;
class ConnectionLife;
class ConnectionPins;
class OuterNetwork;
class OuterNetworkChange;
class OuterNetworkWatcher;
class RemoteLock;

// Keeps a connection going when the network outside the tunnel changes under
// it: a link that drops and comes back, a move to another network, a wake
// from sleep. The kernel drops the servers' host routes with the link they
// went over, and the engine's packets then enter its own tunnel until its
// time-out ends the session. So from the engine's start to its end, while
// the connection's end has not begun, each change of the way to the servers
// the watcher reports has the connection's host routes (its pins) pinned
// again through the current way and the engine asked to connect again at
// once, a connect under way too (its attempt would go to an address that is
// gone); a host route lost while the way stayed (a renewal, a route deleted,
// notices the system lost) is pinned again alone, and the session goes on.
// Lost again and again (PinStorm), the host routes are still pinned again
// each time, but the user is told once what keeps the tunnel from carrying
// (another program keeps removing the route to the VPN server), the line
// beside the engine's state saying so until the routes hold, and the log
// hears of the losses once a second with their count.
// After a sleep, or a stop of the client, with the ways as they were, and
// after a storm of lost host routes (each pinned again at once, but an
// engine on TCP backs off its retransmissions meanwhile), a connected
// session may live or not: it is started again only if its byte counts show
// it dead (SessionDoubt); a doubt ends with the session it was about. A
// connect under way then, the client's or the engine's own (its keep-alive
// found the session dead, or the server forgot it), goes on: its attempt
// goes where it went, and one that went stale ends by the engine's own
// time-out.
// A first peer given by name (the user's proxy, a stealth proxy) is looked
// up again at each change of the way, through the new network's own name
// servers (FirstPeerLookUp), before the engine is asked to connect again:
// pinned at its new address, the old one released, where the answer moved
// it; a name the network does not resolve is told, naming it, and the
// engine tries the address it had.
// Requests to connect again are paced (RestartPacing): at once after a quiet
// spell, no sooner than a floor after the last one while the network keeps
// changing, so that no pattern of changes, another user's among them, keeps
// the tunnel from carrying traffic for long; the routes are pinned again at
// once all the same. A request while there is no network only has the engine
// wait for one, and does not count.
// While there is no way to the servers, the engine is asked once (its state
// becomes RECONNECTING) and then waits for the network instead of trying:
// its question for the server (OpenVPN's remote query) is held until the
// network is back, and then answered. Held no longer than HOLD_LIMIT_MS: a
// network this client cannot see (IPv6 alone) must not stop the engine for
// good, and one try every so often costs nothing.
class NetworkFollowHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    static constexpr int HOLD_LIMIT_MS = 30000;
    // A host route lost again within this of the last is a storm's; the
    // storm is over once the routes held this long.
    static constexpr int PIN_STORM_MS = 1000;
    static constexpr int STORM_OVER_MS = 300;

    NetworkFollowHandler(ConnectionPins &pins, AbstractManagementSocket &socket,
                         QSharedPointer<OuterNetworkWatcher> watcher, ConnectionLife &life,
                         SteadyClock clock = steadyMilliseconds);
    ~NetworkFollowHandler() override;

    // A shorter limit for tests; the default is the product's.
    void setHoldLimit(int milliseconds) { m_holdLimit.setInterval(milliseconds); }
    // How a first peer's name is looked up again: `done` hears its IPv4
    // address (null: not found) from the event loop unless `context` ended
    // first. FirstPeerLookUp by default; a seam for tests.
    using LookUp = std::function<void(const QString &name, QObject *context,
                                      std::function<void(const QHostAddress &address)> done)>;
    void setLookUp(LookUp lookUp) { m_lookUp = std::move(lookUp); }

    void onOpenVpnStarted(qint64 processId) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onRemote(Remote &remote) override;
    void onByteCount(const ByteCount &count) override;
    // The engine left its session by itself: a doubt about that session is over.
    void onState(const OpenVpnGenericState &state) override;

    // What the watcher reports.
    void networkChanged(const OuterNetworkChange &change);

private:
    // The engine runs and the connection's end has not begun.
    bool isFollowing() const;
    void stopFollowing();
    void answerHeldRemote();
    void pinAgain(const OuterNetwork &now);
    // Looks the first peer given by name up again, then goes on; false when
    // there is none.
    bool lookUpFirstPeerAgain();
    // Pins the name at the address found, where it moved; true then.
    bool firstPeerLookedUp(const QString &name, const QHostAddress &address);
    // The engine's question answered, or the engine asked to connect again.
    void goOn();
    // `count` host routes lost and pinned again since the last line.
    static void logPinnedAgain(int count);
    // The routes held for a while: a storm told is over.
    void stormOver();
    // Back after a sleep with the ways as they were: the session is kept if it shows life.
    void keepIfAlive(const OuterNetworkChange &change);
    // A session in doubt showed itself dead: it is started again, unless the engine does so already.
    void sessionLost();
    // Asks the engine to connect again as soon as the pacing lets it.
    void reconnectWhenPaced();
    // Asks the engine to connect again now, the connection's life told why.
    void reconnect();

    ConnectionPins &m_pins;
    AbstractManagementSocket &m_socket;
    QSharedPointer<OuterNetworkWatcher> m_watcher;
    ConnectionLife &m_life;
    SteadyClock m_clock;
    RestartPacing m_pacing;
    // A request the pacing put off.
    QTimer m_pacedReconnect;
    bool m_waitingForNetwork = false;
    QPointer<RemoteLock> m_heldRemote;
    QTimer m_holdLimit;
    SessionDoubt m_doubt;
    // The last host route lost (steady milliseconds), and the end of a storm of them.
    qint64 m_lastPinLost = -1;
    QTimer m_stormOver;
    PinStorm m_storm;
    LookUp m_lookUp;
    // The look-up under way, counted: a later change's replaces it.
    int m_lookUps = 0;
    QTimer m_stormQuiet;
};
