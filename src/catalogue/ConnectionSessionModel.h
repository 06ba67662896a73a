#pragma once

#include "catalogue/HalvorixServerSite.h"
#include "core/ByteCount.h"
#include "core/ConnectionPhase.h"
#include "core/ErrorMessage.h"
#include "core/GeoLocation.h"
#include "core/NullVpnFrontend.h"
#include "core/VpnConnectionState.h"

#include <QObject>
#include <QSharedPointer>

#include <optional>

class ConnectionParameters;

// The running connection as the windows, the tray and the map show it, held
// once for all of them: what the latest start connects with, whether a start
// runs, an engine runs or the run has ended, the latest state the engine
// reported (its public-IP detection included) with the line in words beside
// its state word, the traffic counted, the connection's phase with, while an
// end holds the traffic, the notice whose answer gives it back, the ways out
// of such an end its user can reach, and the own location the map draws the
// connection from. As a frontend it hears the starts, their results, the
// states, the counts, the phases, the notices and the ends; every reader
// hears of each change from it, once it holds it, wherever the dispatcher
// has it among the frontends, and a reader made later reads what it holds.
class ConnectionSessionModel : public QObject, public NullVpnFrontend
{
    Q_OBJECT

public:
    // The run starts from the own location the preferences store.
    explicit ConnectionSessionModel(const GeoLocation &ownLocation = GeoLocation(), QObject *parent = nullptr);

    // Of the latest start, or of the latest state that named some; null before.
    QSharedPointer<ConnectionParameters> parameters() const { return m_parameters; }
    // The site of those parameters; the empty site before.
    const HalvorixServerSite &site() const { return m_site; }
    // The latest state update, of whatever kind; one of no connection before.
    const VpnConnectionState &state() const { return m_state; }
    // The engine has reported a state in this run (or the run's states were
    // replayed); the latest state before is an earlier run's, which keeps
    // only what outlives a run (the public IP detected).
    bool hasState() const { return m_hasState; }
    // The engine's state word of the latest state.
    QString stateName() const { return m_state.getState(); }
    // The latest state is CONNECTED.
    bool isConnected() const;
    // The line in words beside that word: nothing once connected; since when
    // and why the engine tries again; else why the attempt failed or what it
    // waits for. Nothing before a state of the run.
    QString attemptLine() const;
    const ConnectionPhase &phase() const { return m_phase; }
    // A start's pipeline runs: from its first progress to its result.
    bool isStarting() const { return m_starting; }
    // An engine was started and has not reported its end.
    bool isRunning() const { return m_running; }
    // Something a quit or a Disconnect must stop or abort.
    bool isActive() const { return m_starting || m_running; }
    // The latest run ended (a start without an engine, or the engine's end),
    // and no start has begun since.
    bool hasEnded() const { return m_ended; }
    // The traffic of the running connection; none before its first count.
    std::optional<ByteCount> byteCount() const { return m_byteCount; }
    // While the phase is held and its notice has come, unanswered: that
    // notice, its detail naming the ways out the user can reach.
    std::optional<ErrorMessage> heldNotice() const;
    // That event is the notice of the held end the phase is in.
    bool isHeldNotice(quint64 eventId) const { return m_phase.isHeld() && eventId == m_phase.noticeId(); }
    // The way out of a held end, in the words every place that tells it uses.
    QString heldWayOut() const { return ConnectionPhase::heldWayOut(m_wayOut); }
    const GeoLocation &ownLocation() const { return m_ownLocation; }
    // Both coordinates set, as the preferences count a stored location.
    bool hasOwnLocation() const;

    void onVpnStartupProgress(const VpnStartupProgress &progress) override;
    void onVpnStartupResult(const VpnStartupResult &result) override;
    void onUpdateState(const VpnConnectionState &state) override;
    void onUpdateByteCount(ByteCount byteCount) override;
    void vpnTerminated(VpnTerminationReport report) override;
    void onConnectionPhase(const ConnectionPhase &phase) override;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override;
    void onEventClosed(quint64 eventId) override;

public slots:
    // A look-up found where the user is.
    void setOwnLocation(const GeoLocation &location);
    // Which ways out of a held end the user can reach while its notice is up,
    // as the run's frontends stand; the answer alone until told otherwise.
    void setWayOut(ConnectionPhase::WayOut wayOut);

signals:
    // A start named its parameters (the same ones again included: each start
    // sets the pages up anew), or a state named others than those held; the
    // site is theirs.
    void parametersChanged();
    // Each state update, of whatever kind; after parametersChanged when the
    // state named new parameters.
    void stateChanged();
    // A start began (after parametersChanged), its result came, or the run
    // ended: whether a start or an engine runs changed. (A state heard tells
    // of an engine that runs as stateChanged.)
    void runChanged();
    // A start ended without an engine, or a started engine ended: nothing
    // runs any more. After runChanged.
    void runEnded();
    void byteCountChanged();
    // Each change of the phase.
    void phaseChanged();
    // The run's connection is up for the first time (after phaseChanged): a
    // window attached later never hears it.
    void firstConnected();
    // The held end's notice came: heldNotice() holds it.
    void heldNoticeCame();
    // The phase left the held end of that notice (it was answered, or the
    // user disconnected or connected again): its presentations close. After
    // phaseChanged.
    void holdReleased(quint64 noticeId);
    void ownLocationChanged();
    // The ways out the user can reach changed: heldWayOut() and the held
    // notice's detail say so.
    void wayOutChanged();

private:
    // Whether they are others than those held; null ones are not taken.
    bool takeParameters(const QSharedPointer<ConnectionParameters> &parameters);

    QSharedPointer<ConnectionParameters> m_parameters;
    HalvorixServerSite m_site;
    // Nothing runs any more: told once per run.
    void endRun();

    VpnConnectionState m_state {QSharedPointer<ConnectionParameters>()};
    ConnectionPhase m_phase;
    bool m_starting = false;
    bool m_running = false;
    bool m_ended = false;
    bool m_hasState = false;
    std::optional<ByteCount> m_byteCount;
    // As the backend told it.
    std::optional<ErrorMessage> m_heldNotice;
    ConnectionPhase::WayOut m_wayOut = ConnectionPhase::WayOut::AnswerOnly;
    GeoLocation m_ownLocation;
};
