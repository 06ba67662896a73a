#include "backend/ConnectionLifeImpl.h"

#include "backend/BackendLogging.h"
#include "catalogue/ConnectionParameters.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ErrorMessage.h"
#include "core/PasswordRequestMessage.h"
#include "core/VpnFrontend.h"
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"

#include <QDebug>

#include <utility>

using Stage = ConnectionPhase::Stage;
using Reason = ConnectionPhase::Reason;
using WayOut = ConnectionPhase::WayOut;

ConnectionLifeImpl::ConnectionLifeImpl(BlackHoleRouteManager &routes, VpnFrontend &frontend)
    : m_routes(routes)
    , m_frontend(frontend)
    , m_parameters(new NullConnectionParameters)
{
}

ConnectionLifeImpl::~ConnectionLifeImpl() = default;

ConnectionPhase ConnectionLifeImpl::phase() const
{
    return m_phase;
}

bool ConnectionLifeImpl::isEndHeld() const
{
    const bool ended = m_phase.stage() == Stage::Ending || m_phase.isHeld();
    return ended && m_heldRoutes;
}

void ConnectionLifeImpl::keepUntilReleased(std::function<void()> giveBack)
{
    m_heldNameServers = std::move(giveBack);
}

bool ConnectionLifeImpl::isLastRunEnding() const
{
    return m_phase.isRunning() || m_phase.stage() == Stage::Ending;
}

bool ConnectionLifeImpl::mayLogInAgain() const
{
    const bool running = m_phase.stage() == Stage::Connected || m_phase.stage() == Stage::Reconnecting;
    return running && m_phase.hasConnected() && m_phase.reason() != Reason::ServerRestarted;
}

void ConnectionLifeImpl::setPhase(Stage stage, Reason reason, const ConnectionFailure &cause, quint64 noticeId)
{
    // A start begins a run of its own, which has not connected yet; a new
    // cause or reason within the stage keeps the time the stage began.
    const bool newRun = stage == Stage::Starting;
    const QDateTime since = stage == m_phase.stage() ? m_phase.since() : QDateTime::currentDateTime();
    const bool hasConnected = !newRun && (m_phase.hasConnected() || stage == Stage::Connected);
    const ConnectionPhase next(stage, reason, cause, hasConnected, noticeId, since);
    if (next == m_phase)
        return;
    m_phase = next;
    qCInfo(lcBackend).noquote() << "Connection:" << m_phase.toString();
    emit phaseChanged(m_phase);
}

void ConnectionLifeImpl::starting(QSharedPointer<ConnectionParameters> parameters)
{
    releaseNameServers();
    m_parameters = std::move(parameters);
    m_attemptCause = ConnectionFailure();
    m_otherwise = ConnectionFailure();
    setPhase(Stage::Starting, Reason::None, ConnectionFailure());
}

void ConnectionLifeImpl::startReturned(bool engineStarted)
{
    // The new connection holds the routes it needs by now.
    releaseHeld();
    if (!engineStarted)
        setPhase(Stage::Idle, Reason::None, ConnectionFailure());
}

void ConnectionLifeImpl::userStops()
{
    switch (m_phase.stage()) {
    case Stage::Idle: return;
    case Stage::Held:
        releaseHeld();
        setPhase(Stage::Idle, Reason::None, ConnectionFailure());
        return;
    default:
        // Asked while an end was under way, the end is the user's.
        releaseHeld();
        setPhase(Stage::Ending, Reason::User, m_phase.cause());
    }
}

void ConnectionLifeImpl::noticeAnswered(quint64 eventId)
{
    if (m_phase.isHeld() && eventId == m_phase.noticeId())
        userStops();
}

void ConnectionLifeImpl::reconnectionAsked(Reason reason)
{
    switch (m_phase.stage()) {
    case Stage::Starting:
    case Stage::Connected:
    case Stage::Reconnecting: setPhase(Stage::Reconnecting, reason, ConnectionFailure()); return;
    default: return;
    }
}

void ConnectionLifeImpl::causeKnown(const ConnectionFailure &cause)
{
    // Connected: what keeps the tunnel from carrying now, none once it is gone.
    if (m_phase.stage() == Stage::Connected) {
        m_attemptCause = cause;
        setPhase(Stage::Connected, Reason::None, cause);
        return;
    }
    if (cause.isNull())
        return;
    // The engine's restart signal is the cause of no end.
    if (!cause.isEnginesRestart())
        m_attemptCause = cause;
    // The engine's own retry shows the client's reading of why; the loss a
    // new login answers is no failure of that login.
    const bool lossAnswered = m_phase.isNewLogin() && cause.cause() == QLatin1String(ConnectionFailure::SESSION_LOST);
    if (m_phase.stage() == Stage::Reconnecting && !lossAnswered)
        setPhase(Stage::Reconnecting, m_phase.reason(), cause);
}

void ConnectionLifeImpl::endBegins(const ConnectionFailure &cause)
{
    if (m_phase.stage() == Stage::Idle || m_phase.stage() == Stage::Ending || m_phase.isHeld())
        return;
    const QSharedPointer<BlackHoleRoute> routes = m_routes.currentRoutes();
    // Without routes to block their queries, the connection's name servers
    // would only stand in the way.
    if (m_phase.hasConnected() && routes && routes->blocksTraffic())
        m_heldRoutes = routes;
    setPhase(Stage::Ending, Reason::Unasked, cause);
}

void ConnectionLifeImpl::engineConnected()
{
    if (m_phase.stage() == Stage::Ending)
        return;
    m_attemptCause = ConnectionFailure();
    setPhase(Stage::Connected, Reason::None, ConnectionFailure());
}

void ConnectionLifeImpl::engineReconnecting(const ConnectionFailure &cause)
{
    switch (m_phase.stage()) {
    case Stage::Starting:
    case Stage::Connected:
        // The engine's word for why, unless the client read a better one; its
        // restart signal is the cause of no end (killed in the middle of its
        // restart, the engine just stopped).
        if (m_attemptCause.isNull() && !cause.isEnginesRestart())
            m_attemptCause = cause;
        // Said without a word of why (OpenConnect's own retry), the
        // connection still tells what happens until a cause is known.
        setPhase(Stage::Reconnecting, Reason::Engine,
                 cause.isNull() ? ConnectionFailure(QLatin1String(ConnectionFailure::LINK_INTERRUPTED)) : cause);
        return;
    case Stage::Reconnecting:
        // A reconnection the client asked for stays so until the engine is
        // connected again, through the engine's own retries on its way; the
        // engine's word then is its restart signal, the client's own request.
        if (m_phase.reason() == Reason::Engine && !cause.isNull())
            setPhase(Stage::Reconnecting, Reason::Engine, cause);
        return;
    default: return;
    }
}

void ConnectionLifeImpl::engineExiting(const QString &cause)
{
    // Exiting in the middle of its restart, the engine still gives the
    // restart's word: no cause of its end.
    const ConnectionFailure exit(cause);
    if (!exit.isNull() && !exit.isEnginesRestart())
        endBegins(exit);
}

void ConnectionLifeImpl::engineSaid(const QString &fatal)
{
    // Its last words outlive the cause of an attempt before them.
    m_attemptCause = ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_FATAL), QString(), fatal);
}

ConnectionFailure ConnectionLifeImpl::endCause() const
{
    if (!m_attemptCause.isNull())
        return m_attemptCause;
    if (!m_otherwise.isNull())
        return m_otherwise;
    return ConnectionFailure(QLatin1String(ConnectionFailure::ENGINE_STOPPED));
}

void ConnectionLifeImpl::engineEnded(const ConnectionFailure &otherwise)
{
    // An end nobody began names its cause once every handler has heard of
    // it: some only learn it then (an engine that never reached its channel).
    endBegins(ConnectionFailure());
    if (m_phase.stage() != Stage::Ending)
        return;
    m_otherwise = otherwise;
    QMetaObject::invokeMethod(this, &ConnectionLifeImpl::tellEnd, Qt::QueuedConnection);
}

void ConnectionLifeImpl::tellEnd()
{
    if (m_phase.stage() != Stage::Ending)
        return;
    if (m_phase.cause().isNull())
        setPhase(Stage::Ending, m_phase.reason(), endCause());
    if (m_phase.reason() == Reason::User) {
        setPhase(Stage::Idle, Reason::None, ConnectionFailure());
        return;
    }
    // A held end's own notice is what gives the traffic back.
    if (isEndHeld()) {
        holdUntilAnswered();
        return;
    }
    const ErrorMessage notice = endNotice();
    // A refused login's plain notice only asks to try again: the user is
    // asked for other credentials too, as the engine asks while it runs, the
    // user name kept where it was typed.
    const bool asksForCredentials = m_phase.cause().isToldPlainly();
    setPhase(Stage::Idle, Reason::None, ConnectionFailure());
    m_frontend.onReceiveFatalErrorMessage(notice);
    if (asksForCredentials)
        m_frontend.vpnPasswordRequest(PasswordRequestMessage(m_parameters, 1));
}

ErrorMessage ConnectionLifeImpl::endNotice() const
{
    const ConnectionFailure &cause = m_phase.cause();
    if (!cause.isToldByItsPart())
        return ErrorMessage::GetVpnFatalErrorMessage(m_parameters, m_phase.endHeadline(),
                                                     m_parameters->getConnectionInfo());
    if (cause.isToldPlainly())
        return ErrorMessage::GetPlainNotice(m_parameters, cause.partHeadline());
    const QString detail = cause.partDetail();
    return ErrorMessage(m_parameters, true, cause.partHeadline(),
                        (detail.isEmpty() ? QString() : detail + QStringLiteral("\n\n"))
                            + m_parameters->getConnectionInfo());
}

void ConnectionLifeImpl::holdUntilAnswered()
{
    // Every way out is the backend's to take; a frontend names those its user can reach.
    const ErrorMessage notice(
        m_parameters, true, m_phase.endHeadline(),
        ConnectionPhase::heldNoticeDetail(WayOut::AnswerDisconnectOrConnect, m_parameters->getConnectionInfo()));
    qCInfo(lcBackend) << "Traffic held until the notice of the end is answered";
    // The phase first: whoever hears the notice knows it for the held end's.
    setPhase(Stage::Held, m_phase.reason(), m_phase.cause(), notice.getId());
    m_frontend.onReceiveFatalErrorMessage(notice);
}

void ConnectionLifeImpl::releaseNameServers()
{
    if (!m_heldNameServers)
        return;
    const std::function<void()> giveBack = std::exchange(m_heldNameServers, nullptr);
    giveBack();
}

void ConnectionLifeImpl::releaseHeld()
{
    releaseNameServers();
    if (!m_heldRoutes)
        return;
    qCInfo(lcBackend) << "Traffic no longer held";
    m_heldRoutes.reset();
}
