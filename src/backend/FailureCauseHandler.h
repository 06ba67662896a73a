#pragma once
#include "backend/FirstConnectionGuard.h"
#include "core/ConnectionFailure.h"
#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"
#include "core/SteadyClock.h"

#include <QObject>
#include <QSharedPointer>
#include <QTimer>

class AbstractManagementSocket;
class ConnectionLife;
class VpnStateTracker;

// Tells the user why the engine cannot connect, and ends a connection that
// cannot succeed. Each failure the engine reports is published with the
// connection's state while not connected, and until one is, what the attempt
// waits for (its state in a sentence); each RECONNECTING turns the last
// report (or the state's own cause word) into the attempt's failure, and the
// connection's life hears it as the cause an end would name. A reconnection
// the client asked for is no failed attempt, and a session the server forgot,
// which the client logs in to again, shows as that new login (asked before
// this handler hears of the loss). When the guard gives up, the end
// begins with the guard's cause and the engine is stopped as a user stop
// would; a session the server halted ends with that cause, and so does a
// failure that allows no other attempt (a stealth transport on this computer
// that could not be started again). The life tells
// the user of the end, once. Once the engine has ended, no failure or wait
// stays published.
// Must come before the handler that publishes the engine's states, so that
// a state reaches the frontend with its failure.
class FailureCauseHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    FailureCauseHandler(VpnStateTracker &stateTracker, AbstractManagementSocket &socket,
                        SteadyClock clock = steadyMilliseconds);

    void onOpenVpnStarted(qint64 processId) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onPassword(int passwordFailures) override;
    void onFailure(const ConnectionFailure &failure) override;
    void onRemote(Remote &remote) override;

protected:
    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateAuth &state) override;
    void on(const OpenVpnStateGetConfig &state) override;
    void on(const OpenVpnStateConnected &state) override;
    void on(const OpenVpnStateReconnecting &state) override;

private slots:
    void checkTime();

private:
    void publish(const ConnectionFailure &failure);
    void publishWait(const QString &waitingFor);
    // Nothing is tried any more: the status shows no attempt.
    void clearAttempt();
    void giveUp(const ConnectionFailure &failure);
    // The server halted the session or refused the login: the engine ends.
    void endedByServer(const ConnectionFailure &failure);
    // `failure` as the user is to read it: a TLS deadline told by whether the
    // server answered the attempt.
    ConnectionFailure resolved(const ConnectionFailure &failure) const;
    // Why, when the time is up.
    ConnectionFailure timeUpFailure() const;
    void armTimer();
    // The engine runs and no end has begun: else nothing more is given up.
    bool isRunning() const;

    VpnStateTracker &m_stateTracker;
    ConnectionLife &m_life;
    AbstractManagementSocket &m_socket;
    SteadyClock m_clock;
    FirstConnectionGuard m_guard;
    QTimer m_deadline;
    // Reported since the last RECONNECTING.
    ConnectionFailure m_pending;
    ConnectionFailure m_published;
    QString m_waitingFor;
    // What the engine tries ("UDP 1194"), and whether a server ever answered.
    QString m_where;
    bool m_serverAnswered = false;
};
