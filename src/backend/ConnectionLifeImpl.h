#pragma once
#include "core/ConnectionLife.h"

#include <QObject>
#include <QSharedPointer>

class BlackHoleRoute;
class BlackHoleRouteManager;
class ConnectionParameters;
class ErrorMessage;
class VpnFrontend;

// The one owner of the connection's life in the backend: its phase and the
// reason for it, whether the run has connected, the engine's last cause, and
// its end. Whether an end holds the traffic is decided once, when the end
// begins: an end the user did not ask for, after the connection had worked,
// while protective routes block traffic. What it then holds (those routes,
// the connection's name servers, the notice) it gives back at one release:
// the notice answered, a Disconnect or a new start.
//
// Every end reaches the user exactly once, and from here alone, from the
// event loop after the handlers have put the system back: none when the user
// asked for the end; a held end's notice, which names its cause; else one
// notice in the words of the part that failed where it has its own (a refused
// login, plainly, as it asks only to try again, and then a request for other
// credentials; a stealth transport that could not be started), or naming the
// end's cause ("Could not connect: ..." when
// the run never connected, "Disconnected: ..." when it had). Drivers and
// transports only report.
class ConnectionLifeImpl : public QObject, public ConnectionLife
{
    Q_OBJECT

public:
    ConnectionLifeImpl(BlackHoleRouteManager &routes, VpnFrontend &frontend);
    ~ConnectionLifeImpl() override;

    ConnectionPhase phase() const override;
    bool isEndHeld() const override;
    void keepUntilReleased(std::function<void()> giveBack) override;
    bool mayLogInAgain() const override;
    void reconnectionAsked(ConnectionPhase::Reason reason) override;
    void causeKnown(const ConnectionFailure &cause) override;
    void endBegins(const ConnectionFailure &cause) override;
    void engineConnected() override;
    void engineReconnecting(const ConnectionFailure &cause) override;
    void engineExiting(const QString &cause) override;
    void engineSaid(const QString &fatal) override;
    void engineEnded(const ConnectionFailure &otherwise) override;

    // What the backend tells.
    // A start-up begins: the network's own name servers come back for its
    // look-ups; routes a held end kept serve it until it has its own.
    void starting(QSharedPointer<ConnectionParameters> parameters);
    // The start-up returned; without an engine (aborted, checks failed) the
    // connection is idle again, and its result tells the user why.
    void startReturned(bool engineStarted);
    // The user asked for the end (Disconnect, an abort, a quit); a held end
    // is given back at once.
    void userStops();
    // The notice `eventId` was answered.
    void noticeAnswered(quint64 eventId);
    // The last run has not ended: its engine runs, or its end is not told
    // yet. A start now would be overtaken by what is left of it.
    bool isLastRunEnding() const;

signals:
    void phaseChanged(const ConnectionPhase &phase);

private:
    // The one writer of the phase; `noticeId` is a held end's.
    void setPhase(ConnectionPhase::Stage stage, ConnectionPhase::Reason reason, const ConnectionFailure &cause,
                  quint64 noticeId = 0);
    // What an end nobody named names: the run's last cause, else what the
    // end's report gave, else that the engine stopped.
    ConnectionFailure endCause() const;
    // Once the handlers have run: the notice, and held or idle.
    void tellEnd();
    // The notice of an end that holds nothing.
    ErrorMessage endNotice() const;
    void holdUntilAnswered();
    void releaseNameServers();
    void releaseHeld();

    BlackHoleRouteManager &m_routes;
    VpnFrontend &m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters;
    ConnectionPhase m_phase;
    // The run's last cause, the latest said: the client's reading of why
    // the attempt failed, the engine's word for its retry, its last words.
    ConnectionFailure m_attemptCause;
    // What an end names when the run gave no cause at all.
    ConnectionFailure m_otherwise;
    // What a held end keeps until it is given back.
    QSharedPointer<BlackHoleRoute> m_heldRoutes;
    std::function<void()> m_heldNameServers;
};
