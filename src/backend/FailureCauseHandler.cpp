#include "backend/FailureCauseHandler.h"

#include "backend/BackendLogging.h"
#include "backend/ConnectionWait.h"
#include "core/ConnectionLife.h"
#include "core/LabBounds.h"
#include "core/Remote.h"
#include "core/VpnStateTracker.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/OpenVpnFailureLog.h"

FailureCauseHandler::FailureCauseHandler(VpnStateTracker &stateTracker, AbstractManagementSocket &socket,
                                         SteadyClock clock)
    : m_stateTracker(stateTracker)
    , m_life(stateTracker.life())
    , m_socket(socket)
    , m_clock(std::move(clock))
    , m_guard(LabBounds::firstConnectionLimitMs(FirstConnectionGuard::TIME_LIMIT_MS))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &FailureCauseHandler::checkTime);
}

void FailureCauseHandler::onOpenVpnStarted(qint64)
{
    m_guard.start(m_clock());
    m_pending = ConnectionFailure();
    m_published = ConnectionFailure();
    m_waitingFor.clear();
    m_where.clear();
    m_serverAnswered = false;
    armTimer();
}

void FailureCauseHandler::onOpenVpnFailedToStart()
{
    m_deadline.stop();
}

void FailureCauseHandler::onOpenVpnTerminated()
{
    m_deadline.stop();
    clearAttempt();
}

void FailureCauseHandler::onState(const OpenVpnGenericState &state)
{
    m_guard.resume(m_clock());
    dispatch(state);
    publishWait(ConnectionWait::describe(state.state, m_where));
    checkTime();
}

void FailureCauseHandler::onPassword(int)
{
    // The user's time at the login page is not the server's.
    m_guard.pause(m_clock());
    m_deadline.stop();
}

void FailureCauseHandler::onFailure(const ConnectionFailure &failure)
{
    // The server halted the session, or refused the login the engine was
    // given: the engine ends, and its end names that.
    if (failure.cause() == QLatin1String(ConnectionFailure::SERVER_HALT)
        || failure.cause() == QLatin1String(ConnectionFailure::LOGIN_FAILED)) {
        endedByServer(failure);
        return;
    }
    if (failure.endsTheConnection()) {
        giveUp(failure);
        return;
    }
    const ConnectionPhase phase = m_life.phase();
    // Not reaching the server again while the client has the engine connect
    // again for a change of the network is what the change does: the state
    // keeps saying so.
    if (failure.cause() == QLatin1String(ConnectionFailure::SERVER_UNREACHABLE) && phase.hasNetworkChanged())
        return;
    if (failure.cause() == QLatin1String(ConnectionFailure::SESSION_LOST) && phase.isNewLogin()) {
        // What the connection does about it is what the user reads; the
        // loss stays the cause an end would name.
        m_life.causeKnown(failure);
        publish(phase.clientsRequest());
        return;
    }
    m_pending = resolved(failure);
    publish(m_pending);
}

ConnectionFailure FailureCauseHandler::resolved(const ConnectionFailure &failure) const
{
    if (failure.cause() != QLatin1String(ConnectionFailure::TLS_TIMEOUT))
        return failure;
    // A server that answered and let the exchange run out could not agree
    // on the channel (or lost the link in the middle, which the guard allows
    // for); one that never answered says nothing at all.
    if (m_guard.isAttemptAnswered())
        return ConnectionFailure(QLatin1String(ConnectionFailure::TLS_ERROR));
    return ConnectionFailure(QLatin1String(ConnectionFailure::NO_ANSWER), failure.where());
}

void FailureCauseHandler::endedByServer(const ConnectionFailure &failure)
{
    if (!isRunning())
        return;
    qCInfo(lcBackend).noquote() << "The server ended the connection:" << failure.cause();
    m_life.endBegins(failure);
    m_deadline.stop();
}

bool FailureCauseHandler::isRunning() const
{
    return m_life.phase().isRunning();
}

void FailureCauseHandler::onRemote(Remote &remote)
{
    m_where = OpenVpnFailureLog::where(remote.getProtocol(), remote.getPort());
}

void FailureCauseHandler::on(const OpenVpnStateAuth &)
{
    m_serverAnswered = true;
    m_guard.serverAnswered();
}

void FailureCauseHandler::on(const OpenVpnStateGetConfig &)
{
    m_guard.channelUp();
}

void FailureCauseHandler::on(const OpenVpnStateConnected &)
{
    m_pending = ConnectionFailure();
    m_published = ConnectionFailure();
    m_deadline.stop();
}

void FailureCauseHandler::on(const OpenVpnStateReconnecting &state)
{
    // The client's own request, with nothing the engine reported since: the
    // network changed, no attempt failed.
    const ConnectionPhase phase = m_life.phase();
    if (m_pending.isNull() && phase.hasNetworkChanged()) {
        publish(phase.clientsRequest());
        return;
    }
    const ConnectionFailure failure = m_pending.isNull() ? ConnectionFailure(state.cause) : m_pending;
    m_pending = ConnectionFailure();
    if (failure.isNull())
        return;
    publish(failure);
    if (m_guard.attemptFailed(failure, m_clock(), m_life.hasConnected()))
        giveUp(failure);
}

void FailureCauseHandler::checkTime()
{
    // Once connected, an outage recovers by itself: no time bound.
    if (!isRunning() || m_life.hasConnected() || m_guard.isPaused())
        return;
    if (!m_guard.isTimeUp(m_clock())) {
        armTimer();
        return;
    }
    giveUp(timeUpFailure());
}

ConnectionFailure FailureCauseHandler::timeUpFailure() const
{
    if (!m_published.isNull())
        return m_published;
    // A server that never answered a single packet says nothing at all.
    if (!m_serverAnswered && !m_where.isEmpty())
        return ConnectionFailure(QLatin1String(ConnectionFailure::NO_ANSWER), m_where);
    return ConnectionFailure(QLatin1String(ConnectionFailure::TIMEOUT));
}

void FailureCauseHandler::publish(const ConnectionFailure &failure)
{
    // A connection that worked shows its failures too; the engine repeats
    // some every second, the frontend hears each change once.
    if (failure == m_published)
        return;
    // The engine's own word, which the user reads as a sentence.
    if (!failure.isNull())
        qCInfo(lcBackend).noquote() << "Connection failure:" << failure.cause() << failure.where();
    m_published = failure;
    // The client's own request is shown, but names no end.
    if (!failure.isClientsOwnRequest())
        m_life.causeKnown(failure);
    m_stateTracker.updateFailure(failure);
}

void FailureCauseHandler::clearAttempt()
{
    const bool shown = !m_published.isNull() || !m_waitingFor.isEmpty();
    publishWait(QString());
    m_published = ConnectionFailure();
    if (shown)
        m_stateTracker.updateFailure(m_published);
}

void FailureCauseHandler::publishWait(const QString &waitingFor)
{
    if (waitingFor == m_waitingFor)
        return;
    m_waitingFor = waitingFor;
    m_stateTracker.updateWaitingFor(waitingFor);
}

void FailureCauseHandler::giveUp(const ConnectionFailure &failure)
{
    if (!isRunning())
        return;
    qCInfo(lcBackend).noquote() << "Giving up the connection:" << failure.cause() << failure.where()
                                << failure.serverText();
    m_deadline.stop();
    publish(failure);
    m_life.endBegins(failure);
    m_socket.sendSigTerm();
}

void FailureCauseHandler::armTimer()
{
    const qint64 remaining = m_life.hasConnected() ? -1 : m_guard.remainingMs(m_clock());
    if (remaining < 0) {
        m_deadline.stop();
        return;
    }
    m_deadline.start(int(remaining));
}
