#include "backend/NetworkFollowHandler.h"

#include "backend/BackendLogging.h"
#include "backend/FirstPeerLookUp.h"
#include "core/ConnectionLife.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openvpn/AbstractManagementSocket.h"
#include "system/ConnectionPins.h"
#include "system/OuterNetworkChange.h"
#include "system/OuterNetworkWatcher.h"

#include <QDebug>

NetworkFollowHandler::NetworkFollowHandler(ConnectionPins &pins, AbstractManagementSocket &socket,
                                           QSharedPointer<OuterNetworkWatcher> watcher, ConnectionLife &life,
                                           SteadyClock clock)
    : m_pins(pins)
    , m_socket(socket)
    , m_watcher(std::move(watcher))
    , m_life(life)
    , m_clock(std::move(clock))
    , m_doubt(socket, m_clock)
    , m_lookUp([&pins](const QString &name, QObject *context, std::function<void(const QHostAddress &)> done) {
        FirstPeerLookUp::start(pins, name, context, std::move(done));
    })
{
    connect(m_watcher.data(), &OuterNetworkWatcher::changed, this, &NetworkFollowHandler::networkChanged);
    m_holdLimit.setSingleShot(true);
    m_holdLimit.setInterval(HOLD_LIMIT_MS);
    connect(&m_holdLimit, &QTimer::timeout, this, [this] {
        qCInfo(lcBackend) << "NetworkFollowHandler: still no network; the engine tries by itself";
        answerHeldRemote();
    });
    m_pacedReconnect.setSingleShot(true);
    connect(&m_pacedReconnect, &QTimer::timeout, this, &NetworkFollowHandler::reconnectWhenPaced);
    connect(&m_doubt, &SessionDoubt::died, this, &NetworkFollowHandler::sessionLost);
    m_stormOver.setSingleShot(true);
    m_stormOver.setInterval(STORM_OVER_MS);
    connect(&m_stormOver, &QTimer::timeout, this, [this] {
        if (m_life.phase().stage() != ConnectionPhase::Stage::Connected)
            return;
        qCInfo(lcBackend) << "NetworkFollowHandler: the storm of lost host routes is over; is the session alive?";
        m_doubt.begin(m_clock());
    });
    m_stormQuiet.setSingleShot(true);
    m_stormQuiet.setInterval(PinStorm::QUIET_MS);
    connect(&m_stormQuiet, &QTimer::timeout, this, &NetworkFollowHandler::stormOver);
}

NetworkFollowHandler::~NetworkFollowHandler()
{
    stopFollowing();
}

void NetworkFollowHandler::onOpenVpnStarted(qint64)
{
    // From the engine's start: a network that changes while it connects
    // leaves its attempt going to an address that is gone.
    m_watcher->start();
}

void NetworkFollowHandler::onOpenVpnFailedToStart()
{
    stopFollowing();
}

void NetworkFollowHandler::onOpenVpnTerminated()
{
    stopFollowing();
}

bool NetworkFollowHandler::isFollowing() const
{
    switch (m_life.phase().stage()) {
    case ConnectionPhase::Stage::Starting:
    case ConnectionPhase::Stage::Connected:
    case ConnectionPhase::Stage::Reconnecting: return true;
    default: return false;
    }
}

void NetworkFollowHandler::onRemote(Remote &remote)
{
    if (!isFollowing() || !m_waitingForNetwork)
        return;
    // A query asked anew (the engine restarted meanwhile) replaces the one held.
    answerHeldRemote();
    qCInfo(lcBackend) << "NetworkFollowHandler: the engine's remote query waits for the network";
    m_heldRemote = remote.getRemoteLock();
    m_holdLimit.start();
}

void NetworkFollowHandler::onByteCount(const ByteCount &count)
{
    m_doubt.counted(count);
}

void NetworkFollowHandler::onState(const OpenVpnGenericState &state)
{
    // Its next session is a new one, which the old one's counts say nothing of.
    if (state.state != OpenVpnState::CONNECTED)
        m_doubt.clear();
}

void NetworkFollowHandler::networkChanged(const OuterNetworkChange &change)
{
    if (!isFollowing())
        return;
    switch (change.kind()) {
    case OuterNetworkChange::Kind::Unusable:
        if (m_waitingForNetwork)
            return;
        qCInfo(lcBackend) << "NetworkFollowHandler: no way to the servers outside the tunnel; the engine waits for one";
        m_waitingForNetwork = true;
        reconnectWhenPaced();
        return;
    case OuterNetworkChange::Kind::PinLost: pinAgain(change.now()); return;
    case OuterNetworkChange::Kind::Resumed:
        if (m_life.phase().stage() == ConnectionPhase::Stage::Connected) {
            keepIfAlive(change);
        } else {
            // The attempt under way goes where it went: a restart would only
            // undo its progress (a stop of the client lets the engine go on).
            m_pins.pinAgain(change.now());
        }
        return;
    case OuterNetworkChange::Kind::WayChanged: break;
    }
    qCInfo(lcBackend).noquote() << "NetworkFollowHandler: connecting again through" << change.now().toString()
                                << (change.woke() ? "after a sleep" : "");
    m_waitingForNetwork = false;
    m_pins.repin();
    if (!lookUpFirstPeerAgain())
        goOn();
}

void NetworkFollowHandler::goOn()
{
    if (m_heldRemote)
        answerHeldRemote();
    else
        reconnectWhenPaced();
}

bool NetworkFollowHandler::lookUpFirstPeerAgain()
{
    const QStringList names = m_pins.names();
    if (names.isEmpty())
        return false;
    const int lookUp = ++m_lookUps;
    const QString name = names.first();
    m_lookUp(name, this, [this, lookUp, name](const QHostAddress &address) {
        if (lookUp != m_lookUps || !isFollowing())
            return;
        if (firstPeerLookedUp(name, address) && m_heldRemote) {
            // The question held was asked before the move, and the parts
            // that reach the peer answered it for the old address: the
            // engine asks a new one.
            answerHeldRemote();
            reconnectWhenPaced();
        } else {
            goOn();
        }
        // After the request to connect again, which begins a reconnection without a cause.
        if (address.isNull())
            m_life.causeKnown(ConnectionFailure(QLatin1String(ConnectionFailure::PEER_NOT_RESOLVED), name));
    });
    return true;
}

bool NetworkFollowHandler::firstPeerLookedUp(const QString &name, const QHostAddress &address)
{
    const QHostAddress before = m_pins.namedHost(name);
    if (address.isNull()) {
        qCInfo(lcBackend) << "NetworkFollowHandler: this network does not resolve" << name << "; the engine tries"
                          << before;
        return false;
    }
    if (address == before)
        return false;
    qCInfo(lcBackend) << "NetworkFollowHandler:" << name << "is at" << address << "on this network, no longer at"
                      << before;
    m_pins.release(before);
    m_pins.pinNamed(name, address);
    return true;
}

void NetworkFollowHandler::pinAgain(const OuterNetwork &network)
{
    const qint64 now = m_clock();
    const PinStorm::Step step = m_storm.lost(now);
    if (step.log)
        logPinnedAgain(step.logged);
    m_pins.pinAgain(network);
    m_stormQuiet.start();
    if (step.tell) {
        qCWarning(lcBackend) << "NetworkFollowHandler: another program keeps removing the route to the VPN server";
        m_life.causeKnown(ConnectionFailure(QLatin1String(ConnectionFailure::WAY_TAKEN)));
    }
    if (m_lastPinLost >= 0 && now - m_lastPinLost <= PIN_STORM_MS) {
        // The storm goes on after a pause: what its losses cost the session
        // says nothing of its life until it is over.
        m_doubt.clear();
        m_stormOver.start();
    }
    m_lastPinLost = now;
}

void NetworkFollowHandler::logPinnedAgain(int count)
{
    if (count == 1)
        qCInfo(lcBackend) << "NetworkFollowHandler: the way to the servers is as it was; pinning them again";
    else if (count > 1)
        qCInfo(lcBackend).noquote()
            << QStringLiteral("NetworkFollowHandler: the way to the servers is as it was; pinning them again (%1 "
                              "times since the last line)")
                   .arg(count);
}

void NetworkFollowHandler::stormOver()
{
    logPinnedAgain(m_storm.takeUnlogged());
    const bool told = m_storm.isTold();
    m_storm.over();
    if (!told)
        return;
    qCInfo(lcBackend) << "NetworkFollowHandler: the route to the VPN server holds again";
    m_life.causeKnown(ConnectionFailure());
}

void NetworkFollowHandler::keepIfAlive(const OuterNetworkChange &change)
{
    qCInfo(lcBackend) << "NetworkFollowHandler: back after a sleep, the way to the servers as it was";
    m_pins.pinAgain(change.now());
    m_doubt.begin(change.wokeAt() >= 0 ? change.wokeAt() : m_clock());
}

void NetworkFollowHandler::sessionLost()
{
    // An engine that found its session dead by itself is connecting again already.
    if (m_life.phase().stage() != ConnectionPhase::Stage::Connected)
        return;
    qCInfo(lcBackend) << "NetworkFollowHandler: connecting again";
    reconnectWhenPaced();
}

void NetworkFollowHandler::reconnectWhenPaced()
{
    const qint64 delay = m_pacing.delayMs(m_clock());
    if (delay > 0) {
        if (!m_pacedReconnect.isActive()) {
            qCInfo(lcBackend) << "NetworkFollowHandler: the network keeps changing; the engine is asked again in"
                              << delay << "ms";
            m_pacedReconnect.start(int(delay));
        }
        return;
    }
    m_pacedReconnect.stop();
    if (isFollowing())
        reconnect();
}

void NetworkFollowHandler::reconnect()
{
    // The engine answers from the event loop: its RECONNECTING finds the
    // life told.
    if (!m_socket.reconnect())
        return;
    // Without a network the request only has the engine wait for it: the
    // tunnel loses nothing the network did not take, and the restart that
    // follows the network's return is the one that counts.
    if (!m_waitingForNetwork)
        m_pacing.restarted(m_clock());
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
    m_watcher->stop();
    m_pacedReconnect.stop();
    m_stormOver.stop();
    m_stormQuiet.stop();
    logPinnedAgain(m_storm.takeUnlogged());
    m_storm.over();
    m_doubt.clear();
    m_waitingForNetwork = false;
    // A look-up's answer comes too late for anything.
    ++m_lookUps;
    answerHeldRemote();
}
