#pragma once
#include "core/ConnectionFailure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaType>
#include <QString>

class VpnConnectionState;

// Where the connection is in its life and why, as its one owner in the
// backend holds it and the frontends hear it: starting (the engine tries and
// has not connected in this run), connected, reconnecting (the engine's own
// retry, the client's request after a network change, or the server's
// restart), ending (asked by the user or not, with its cause), and held: an
// end nobody asked for after the connection had worked keeps traffic blocked
// until the user answers its notice, disconnects or connects again.
class ConnectionPhase
{
    Q_DECLARE_TR_FUNCTIONS(ConnectionPhase)

public:
    enum class Stage { Idle, Starting, Connected, Reconnecting, Ending, Held };
    // Why the engine connects again (Engine, NetworkChanged, ServerRestarted),
    // or whose end it is (User, Unasked).
    enum class Reason { None, Engine, NetworkChanged, ServerRestarted, User, Unasked };
    // The ways out of a held end the user can take while its notice is up:
    // its answer alone, or also Disconnect and a new start (where a menu
    // outside the notice's window offers them).
    enum class WayOut { AnswerOnly, AnswerDisconnectOrConnect };

    // Idle.
    ConnectionPhase() = default;
    ConnectionPhase(Stage stage, Reason reason, const ConnectionFailure &cause, bool hasConnected, quint64 noticeId = 0,
                    const QDateTime &since = QDateTime());

    Stage stage() const { return m_stage; }
    Reason reason() const { return m_reason; }
    // The engine's cause: of a retry, or of the end (the last the run had).
    const ConnectionFailure &cause() const { return m_cause; }
    // The run reached CONNECTED at least once.
    bool hasConnected() const { return m_hasConnected; }
    // Held: the notice whose answer gives the traffic back; 0 otherwise.
    quint64 noticeId() const { return m_noticeId; }
    // When the connection entered its stage.
    QDateTime since() const { return m_since; }

    bool isHeld() const { return m_stage == Stage::Held; }
    // The engine tries, is connected or connects again; no end has begun.
    bool isRunning() const;
    // The client asked the engine to connect again: the network changed.
    bool hasNetworkChanged() const { return m_stage == Stage::Reconnecting && m_reason == Reason::NetworkChanged; }
    // The client logs in again for a session the server forgot.
    bool isNewLogin() const { return m_stage == Stage::Reconnecting && m_reason == Reason::ServerRestarted; }
    // What the client itself does while the engine connects again (the
    // network changed, a new login), as the failure shown meanwhile; null
    // otherwise.
    ConnectionFailure clientsRequest() const;
    // The headline of an end's notice: "Disconnected: ..." once the run had
    // connected, "Could not connect: ..." before.
    QString endHeadline() const;
    // The state a status bar, a tool tip or a status page names while traffic
    // is held, beside the end's headline and the way out.
    static QString heldState();
    // The three in one line, for a menu entry; empty in every other stage.
    QString heldLine() const;
    // The way out of a held end, for every place that tells it, its notice too.
    static QString heldWayOut(WayOut wayOut);
    // The detail of a held end's notice: the way out, then the connection's
    // description (when there is one).
    static QString heldNoticeDetail(WayOut wayOut, const QString &connectionInfo);
    // While the engine connects again: since when, and why (the last cause
    // known, what the client itself does, or that the link was
    // interrupted); "Reconnecting since" once the run had connected, "Trying
    // again since" before. Empty otherwise.
    QString retryLine() const;
    // The line beside the engine's state word: once connected, nothing but
    // what keeps the tunnel from carrying all the same; the retry line while
    // there is one; else the state's own (why the attempt failed, what it
    // waits for).
    QString attemptLine(const VpnConnectionState &state) const;
    // For the log.
    QString toString() const;

    bool operator==(const ConnectionPhase &other) const;
    bool operator!=(const ConnectionPhase &other) const { return !(*this == other); }

private:
    Stage m_stage = Stage::Idle;
    Reason m_reason = Reason::None;
    ConnectionFailure m_cause;
    bool m_hasConnected = false;
    quint64 m_noticeId = 0;
    QDateTime m_since;
};

Q_DECLARE_METATYPE(ConnectionPhase)
