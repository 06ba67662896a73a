#include "backend/NetworkFollowHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openvpn/AbstractManagementSocket.h"
#include "system/OuterNetworkChange.h"
#include "system/OuterNetworkWatcher.h"
#include "system/PinnedHostRoutes.h"

#include <QDebug>

NetworkFollowHandler::NetworkFollowHandler(OsAbstraction &os, AbstractManagementSocket &socket,
                                           QSharedPointer<OuterNetworkWatcher> watcher, ConnectionLife &life)
    : m_os(os)
    , m_socket(socket)
    , m_watcher(std::move(watcher))
    , m_life(life)
{
    connect(m_watcher.data(), &OuterNetworkWatcher::changed, this, &NetworkFollowHandler::networkChanged);
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(HOLD_LIMIT_MS);
    connect(&m_holdLimit, &QTimer::timeout, this, [this] {
        qCInfo(lcBackend) << "NetworkFollowHandler: still no network; the engine tries by itself";
        answerHeldRemote();
    });
}

NetworkFollowHandler::~NetworkFollowHandler()
{
    stopFollowing();
}

void NetworkFollowHandler::onOpenVpnFailedToStart()
{
    stopFollowing();
}

void NetworkFollowHandler::onOpenVpnTerminated()
{
    stopFollowing();
}

void NetworkFollowHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void NetworkFollowHandler::on(const OpenVpnStateConnected &)
{
    if (m_following)
        return;
    m_following = true;
    m_watcher->start();
}

void NetworkFollowHandler::onRemote(Remote &remote)
{
    if (!m_following || !m_waitingForNetwork)
        return;
    // A query asked anew (the engine restarted meanwhile) replaces the one held.
    answerHeldRemote();
    qCInfo(lcBackend) << "NetworkFollowHandler: the engine's remote query waits for the network";
    m_heldRemote = remote.getRemoteLock();
    m_holdLimit.start();
}

void NetworkFollowHandler::networkChanged(const OuterNetworkChange &change)
{
    if (!m_following)
        return;
    switch (change.kind()) {
    case OuterNetworkChange::Kind::Unusable:
        if (m_waitingForNetwork)
            return;
        qCInfo(lcBackend) << "NetworkFollowHandler: no network outside the tunnel; the engine waits for it";
        m_waitingForNetwork = true;
        reconnect();
        return;
    case OuterNetworkChange::Kind::PinLost:
        qCInfo(lcBackend) << "NetworkFollowHandler: the way to the servers is as it was; pinning them again";
        PinnedHostRoutes::repinAll(m_os);
        return;
    case OuterNetworkChange::Kind::WayChanged: break;
    }
    qCInfo(lcBackend).noquote() << "NetworkFollowHandler: connecting again through" << change.now().toString()
                                << (change.woke() ? "after a sleep" : "");
    m_waitingForNetwork = false;
    PinnedHostRoutes::repinAll(m_os);
    if (m_heldRemote)
        answerHeldRemote();
    else
        reconnect();
}

void NetworkFollowHandler::reconnect()
{
    // The engine answers from the event loop: its RECONNECTING finds the
    // life told.
    if (m_socket.reconnect())
        m_life.reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
}

void NetworkFollowHandler::answerHeldRemote()
{
    m_holdLimit.stop();
    if (m_heldRemote)
        m_heldRemote->release();
    m_heldRemote = nullptr;
}

void NetworkFollowHandler::stopFollowing()
{
    if (m_following)
        m_watcher->stop();
    m_following = false;
    m_waitingForNetwork = false;
    answerHeldRemote();
}
